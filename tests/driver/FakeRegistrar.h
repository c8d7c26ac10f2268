// A small scripted registrar for the driver's tests: it speaks the printer's
// side of the framed protocol (status requests, queries, command frames),
// keeps the little fiscal state the driver reads back, records every command
// it received, and takes faults from the test (a rejected command, a pending
// error, a refused cancel). Bytes in, bytes out: it runs behind the link's
// in-memory pipe or on a pseudo-terminal.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FPtrStream.h"

// Feed passes each byte through the Byte state machine; a finished frame goes to Command, which
// answers queries, applies faults and checks, and lets Apply change the state only at the end.
// State carries over between calls, so a frame may arrive in pieces.
class TFakeRegistrar {
public:
    // Fiscal state.
    bool ShiftOpen = false;
    // Apply never sets 3, because a refund opens and closes in one command; a test can set it by
    // hand. Any value but 0 shows as an open document in the status.
    int DocKind = 0;            // 0 none, 1 sale, 2 text, 3 return, 4 annul, 5 cash
    // Storno lines and discounts lower DocTotal, so it can fall below zero. CloseDoc clears both.
    long long DocTotal = 0, DocPaid = 0;  // kopecks
    // Discounts and markups count as lines, and cash in or out counts as a payment.
    int DocLines = 0, DocPayments = 0;
    long long SalesTotal = 0;   // kopecks, sales only
    int LastFiscal = 100, ZCounter = 7, DocCounter = 300;
    std::string Serial = "ZT240000012345";
    std::string DevicePassword = "480736";
    std::string CashierPassword = "90817";
    bool CashierRegistered = true;
    bool NewFirmware = true;
    std::uint8_t Param12 = 0x0A;
    // Lets a test send text that is not a hexadecimal number, which Param12 cannot express.
    std::string Param12Text;    // when set, sent at positions 45-46 instead of Param12
    // While it is not 0, only queries, e and the two logins can get through. Error 6 is not
    // cleared by e, only by the cashier login.
    int PendingError = 0;       // registrar error code shown in the status words
    int Clock[6] = {10, 0, 0, 18, 12, 26};  // h m s d m yy

    // Faults: commands whose text starts with a key are refused (NAK) so many
    // times; a refused command changes nothing.
    std::map<std::string, int> Refuse;
    // When set, a refused command also raises this registrar error.
    std::map<std::string, int> RefuseWithError;
    // Called for every command that is accepted, before it takes effect;
    // returns false to swallow its effect (the printer "missed" it).
    std::function<bool(const std::string&)> Effect;

    // The queries S1, S2, S3 and SV are left out.
    std::vector<std::string> Commands;  // every command frame's data, accepted or not
    std::vector<std::string> Journal;   // what the printer would print
    // Counts the 0x05 status request only, not 0x11.
    int Enquiries = 0;

    std::string Feed(const std::uint8_t* data, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) Byte(data[i], out);
        return out;
    }

    // Runs behind the driver's end of a pumped pipe.
    void Attach(TMemoryPipe& pipe) {
        // The lambda holds the registrar and the pipe by reference, so both must be alive whenever
        // the pump runs. It loops until the input is drained, since more than one buffer may be
        // waiting.
        pipe.SetPump([this, &pipe] {
            std::uint8_t buf[512];
            for (;;) {
                int n = pipe.B().Read(buf, sizeof buf, 0);
                if (n <= 0) break;
                std::string out = Feed(buf, static_cast<std::size_t>(n));
                if (!out.empty())
                    pipe.B().Write(reinterpret_cast<const std::uint8_t*>(out.data()), out.size(), 0);
            }
        });
        std::string e;
        pipe.B().Open(e);
    }

    // Commands received after the login frames were dropped.
    std::vector<std::string> Plain() const {
        std::vector<std::string> r;
        for (auto& c : Commands)
            if (c.rfind("W  ", 0) != 0) r.push_back(c);
        return r;
    }

private:
    enum { stIdle, stFrame, stCheck } State = stIdle;
    std::string Frame;

    // The check byte is the XOR of the data and the closing 0x03, without the opening 0x02. For
    // "0300" it comes to 0x00.
    static std::string Reply(const std::string& data) {
        std::string r(1, '\x02');
        r += data;
        r += '\x03';
        std::uint8_t x = 0x03;
        for (char c : data) x ^= static_cast<std::uint8_t>(c);
        r += static_cast<char>(x);
        return r;
    }
    // The width is a minimum: 7 in width 4 gives "0007", but a longer number is not cut and would
    // run over the next field once Put writes it.
    static std::string Digits(long long v, int w) {
        char b[40];
        std::snprintf(b, sizeof b, "%0*lld", w, v);
        return b;
    }
    // Positions count from 1, so 45 writes to index 44. The string must already be long enough, as
    // nothing is extended.
    static void Put(std::string& s, std::size_t from, const std::string& v) {
        for (std::size_t i = 0; i < v.size(); ++i) s[from - 1 + i] = v[i];
    }

    // Error 11 falls to the default here because the answer to 0x11 reports it instead.
    std::uint8_t ErrorBits() const {
        switch (PendingError) {
        case 6: return 0x58;
        case 8: return 0x50;
        case 9: return 0x42;
        case 10: return 0x41;
        default: return 0x40;
        }
    }

    void Byte(std::uint8_t b, std::string& out) {
        switch (State) {
        case stIdle:
            if (b == 0x02) { State = stFrame; Frame.clear(); }
            else if (b == 0x05) {
                ++Enquiries;
                std::string d;
                // The lowest bit tells that a document is open. With one open and error 10
                // pending, the two status bytes are 0x41 and 0x41.
                d += static_cast<char>(0x40 | (DocKind ? 1 : 0));
                d += static_cast<char>(ErrorBits());
                out += Reply(d);
            } else if (b == 0x11) {
                std::string d;
                d += static_cast<char>((PendingError == 11 ? 0x60 : 0x40) | (ShiftOpen ? 1 : 0));
                d += '\x70';
                out += Reply(d);
            }
            break;  // ACKs and anything else are ignored
        case stFrame:
            if (b == 0x03) State = stCheck;
            else Frame += static_cast<char>(b);
            break;
        case stCheck:
            // The byte after 0x03 is the check byte. It is taken in a state of its own, or a value
            // such as 0x05 would be read as a status request.
            State = stIdle;
            out += Command(Frame);
            break;
        }
    }

    std::string Query(const std::string& q) {
        // Put counts positions from 1, the blanks below count from 0: the 16 digits from position
        // 6 end at 21, and d[21] is the blank at position 22. A serial longer than 14 characters
        // would be overwritten by the blank after it.
        if (q == "S1") {
            std::string d(110, '0');
            Put(d, 3, "01");
            Put(d, 6, Digits(SalesTotal, 16));
            Put(d, 23, Digits(LastFiscal, 8));
            Put(d, 32, Digits(ZCounter, 4));
            Put(d, 37, Digits(0, 8));
            Put(d, 46, Digits(DocCounter, 8));
            Put(d, 55, "AUX000000042");
            Put(d, 68, "FISCALMEMORY01");
            Put(d, 83, Serial);
            std::string t;
            for (int v : Clock) t += Digits(v, 2);
            Put(d, 98, t.substr(0, 2) + t.substr(2, 2) + t.substr(4, 2));
            Put(d, 105, t.substr(6, 2) + t.substr(8, 2) + t.substr(10, 2));
            d[4] = ' '; d[21] = ' '; d[30] = ' '; d[35] = ' '; d[44] = ' '; d[53] = ' ';
            d[66] = ' '; d[81] = ' '; d[96] = ' '; d[103] = ' ';
            return Reply(d);
        }
        if (q == "S2") {
            std::string d(31, ' ');
            Put(d, 3, Digits(DocTotal, 10));
            Put(d, 14, Digits(DocPaid, 10));
            Put(d, 25, Digits(DocLines, 3));
            Put(d, 29, Digits(DocPayments, 3));
            return Reply(d);
        }
        if (q == "S3") {
            std::string d(63, '0');
            char h[3];
            std::snprintf(h, sizeof h, "%02X", Param12);
            Put(d, 45, Param12Text.empty() ? std::string(h) : Param12Text.substr(0, 2));
            return Reply(d);
        }
        if (q == "SV") {
            // The two firmware kinds differ in length as well: 4 characters for the new one, 110
            // for the old.
            if (NewFirmware) return Reply("0300");
            return Reply(std::string(110, '2'));
        }
        return "\x15";
    }

    std::string Command(const std::string& c) {
        // Answered before the faults and checks below, so the driver can read the state even while
        // an error is pending.
        if (c == "S1" || c == "S2" || c == "S3" || c == "SV") return Query(c);
        Commands.push_back(c);
        // Comes before all other handling, so even e and the logins can be refused. Keys are tried
        // in map order, and the first one that matches with refusals left is used.
        for (auto& [key, times] : Refuse) {
            if (times > 0 && c.rfind(key, 0) == 0) {
                --times;
                auto e = RefuseWithError.find(key);
                if (e != RefuseWithError.end()) PendingError = e->second;
                return "\x15";
            }
        }
        if (c == "e") { if (PendingError != 6) PendingError = 0; return "\x06"; }
        if (c.rfind("W  ", 0) == 0) {
            if (c.substr(3) != DevicePassword) { PendingError = 8; return "\x15"; }
            return "\x06";
        }
        if (c == "5" + CashierPassword) {
            CashierRegistered = true;
            if (PendingError == 6) PendingError = 0;
            return "\x06";
        }
        if (PendingError) return "\x15";
        // Only sale lines and payments need a registered cashier; reports and the rest go through.
        if (!CashierRegistered && (c[0] == ' ' || c[0] == '2')) { PendingError = 6; return "\x15"; }
        // A swallowed command is still acknowledged, so the driver can notice the loss only by
        // reading the state back.
        if (Effect && !Effect(c)) return "\x06";
        Apply(c);
        return "\x06";
    }

    static long long Num(const std::string& s) { return std::stoll(s); }

    // Callers must use DocTotal before this call, which sets it to 0. Only fiscal documents
    // advance LastFiscal, but each closing advances DocCounter.
    void CloseDoc(bool fiscal) {
        if (fiscal) ++LastFiscal;
        ++DocCounter;
        DocKind = 0;
        DocTotal = DocPaid = 0;
        DocLines = DocPayments = 0;
    }

    // Reached only by commands that passed each check. One that matches no branch, such as the PH
    // and PJ programming, is acknowledged without changing anything.
    void Apply(const std::string& c) {
        // Compares bytes as unsigned; where char is signed, 0xA0 and 0xE4 would be negative and
        // never match.
        const auto u = [&](std::size_t i) { return static_cast<std::uint8_t>(c[i]); };
        if (u(0) == 0x20 || u(0) == 0xA0) {  // sale line
            DocKind = 1;
            // The amount takes positions 1 to 8 of the frame, and the text starts at 19, after two
            // more fields.
            long long a = Num(c.substr(1, 8));
            DocTotal += u(0) == 0x20 ? a : -a;
            ++DocLines;
            Journal.push_back((u(0) == 0x20 ? "LINE " : "STORNO ") + c.substr(19) + " " + std::to_string(a));
        } else if (c[0] == 'q') {
            long long a = Num(c.substr(2, 10));
            DocTotal += c[1] == '-' ? -a : a;
            ++DocLines;
            Journal.push_back(std::string(c[1] == '-' ? "DISCOUNT " : "MARKUP ") + std::to_string(a));
        } else if (c[0] == '2' && c.size() >= 12) {
            // The amount is the last ten characters, and what stands between it and the leading 2
            // is the means of payment.
            long long a = Num(c.substr(c.size() - 10));
            DocPaid += a;
            ++DocPayments;
            Journal.push_back("PAY " + c.substr(1, c.size() - 11) + " " + std::to_string(a));
            // Overpaying closes the sale too, but only the total is added: a receipt of 1250 paid
            // with 1000 and 500 adds 1250 to SalesTotal.
            if (DocPaid >= DocTotal) {
                SalesTotal += DocTotal;
                Journal.push_back("SALE " + std::to_string(DocTotal));
                CloseDoc(true);
            }
        } else if (c[0] == 'd' || u(0) == 0xE4) {
            DocKind = 4;
            long long a = Num(c.substr(1, 8));
            DocTotal += c[0] == 'd' ? a : -a;
            ++DocLines;
            Journal.push_back((c[0] == 'd' ? "ANNUL " : "ANNUL STORNO ") + c.substr(19) + " " + std::to_string(a));
        } else if (c == "f80000000000") {
            // This exact text must be tested before the general f branch, which would take it for
            // a payment of 0.
            Journal.push_back("ANNUL CLOSED");
            CloseDoc(true);
        } else if (c[0] == 'f') {
            long long a = Num(c.substr(c.size() - 10));
            DocPaid += a;
            ++DocPayments;
            Journal.push_back("ANNUL PAY " + std::to_string(a));
            // Closes like a sale, but SalesTotal stays as it is.
            if (DocPaid >= DocTotal) {
                Journal.push_back("ANNULMENT " + std::to_string(DocTotal));
                CloseDoc(true);
            }
        } else if (c.rfind("s8", 0) == 0) {
            Journal.push_back("REFUND " + std::to_string(Num(c.substr(2))));
            CloseDoc(true);
        } else if (c.rfind("908", 0) == 0 || c.rfind("918", 0) == 0) {
            DocKind = 5;
            ++DocPayments;
            Journal.push_back((c[1] == '0' ? "CASH OUT " : "CASH IN ") + std::to_string(Num(c.substr(3))));
        } else if (c == "t") {
            Journal.push_back("CASH CLOSED");
            CloseDoc(false);
        } else if (c.rfind("80", 0) == 0 || c.rfind("81", 0) == 0) {
            // A bare 81 only ends the text; 81 with text prints that line first and then ends it.
            if (c.size() > 2) { DocKind = 2; Journal.push_back("TEXT " + c.substr(2)); }
            if (c[1] == '1') { Journal.push_back("TEXT END"); CloseDoc(false); }
        } else if (c == "18") {
            Journal.push_back("SALE CLOSED");
            CloseDoc(true);
        } else if (c == "7") {
            Journal.push_back("CANCELLED");
            CloseDoc(false);
        } else if (c[0] == 'o') {
            ShiftOpen = true;
            Journal.push_back("SHIFT OPEN");
        } else if (c == "zz") {
            ShiftOpen = false;
            ++ZCounter;
            Journal.push_back("SHIFT CLOSED");
        } else if (c.size() == 3 && c[0] == 'I' && u(1) == 0xE0) {
            // Prints only: the shift is closed by zz, not by the Z report.
            Journal.push_back(std::string(c[2] == 'X' ? "X" : "Z") + " REPORT");
        }
    }
};
