// Writes the seed corpora of the fuzz targets: fuzz-seeds FOLDER makes
// FOLDER/<target>/ for every target and fills it with well-formed inputs. The
// binary files come from the code's own writers (the shift archive, the
// configuration manager, the registrar simulator's replies as the driver's
// link reads them); the text files the back office sends are composed in
// their column and field layouts.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Autorize.h"
#include "CfgMngr.h"
#include "DateTime.h"
#include "FPtrErrors.h"
#include "FPtrLink.h"
#include "FPtrStream.h"
#include "HistrMng.h"
#include "POSSet.h"
#include "RegSim.h"
#include "FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
// Set once by main from its argument, before the first Seed call.
std::string gOut;

// The bytes are written as they are. A target that takes its first byte as a switch needs that
// byte put in front by the caller.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fuzz::WriteFile(gOut + "/" + target + "/" + name, bytes);
}

// Cuts as well as pads, so the columns after it keep their place: "Milk" at 6 gets two blanks, and
// a text longer than n loses its end.
std::string Pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}
// The text must not be longer than n, because n - s.size() is unsigned. "45.90" at 15 gets ten
// blanks in front.
std::string RightAlign(const std::string& s, std::size_t n) { return std::string(n - s.size(), ' ') + s; }

// ---- texts from the back office

std::string CatalogLine(const std::string& code, const std::string& name, const std::string& price,
                        const std::string& tail = "") {
    // The columns are 6 + 13 + 50 + 15 characters wide, so the tail starts at offset 84.
    return "000001" + Pad(code, 13) + Pad(name, 50) + RightAlign(price, 15) + tail + "\r\n";
}

// With three characters of rights the name starts at offset 39: level 1, blank, number 6, blank,
// code 20, blank, rights 3, six blanks.
std::string UserLine(char level, int number, const std::string& code, const std::string& rights,
                     const std::string& name, char discount = '0') {
    char num[8];
    std::snprintf(num, sizeof num, "%6d", number);
    return std::string(1, level) + " " + num + " " + Pad(code, 20) + " " + rights + "      " + Pad(name, 20) + " " +
           discount + "\r\n";
}

std::string ScreenLine(const std::string& page, const std::string& row, const std::string& col,
                       const std::string& caption, const std::string& code) {
    // The code starts at offset 21 and the caption at 35, provided page, row and col have two
    // characters each.
    return page + row + col + " 0000FF FFFFFF " + Pad(code, 13) + " " + Pad(caption, 27) + " 1111111\r\n";
}

void TextSeeds() {
    Seed("fuzz_catalog", "plain", CatalogLine("4600000000017", "Milk", "45.90") + CatalogLine("46000001", "Bread", "20"));
    Seed("fuzz_catalog", "weighed", CatalogLine("0421", "Cheese", "512.50") + CatalogLine("A", "Bag", "1.00"));
    // The tail holds two entries of a time followed by a price right-aligned in 15 characters,
    // with one blank between the entries.
    Seed("fuzz_catalog", "day-prices",
         CatalogLine("4600000000024", "Coffee", "100.00", "08:00:00          90.00 20:00:00         110.00"));
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the 3 would become part of it. The odd byte selects the decimal comma in the target.
    Seed("fuzz_discounts", "scale", "\x01" "3$shop$100000$3$500000$5\r\n");
    // The zero byte is built with a count, since a literal that starts with it would end there and
    // give an empty string. Being even, it selects the decimal point.
    Seed("fuzz_discounts", "cards", std::string(1, '\0') + "3$shop$0$1\r\n$$$$$\r\nCARD0001$Ivanov$x\r\n\r\n$$$$$\r\n12345678901234567$a\r\n");
    Seed("fuzz_discounts", "comma", "\x01" "2$client$1000,5$3,5\r\n3$shop$1e5$2,25\r\n");
    Seed("fuzz_employees", "list", "00012$Kitchen staff\r\n1$One\r\n2$Two");
    // The even first byte makes the target write "netset.txt"; the odd one in the next seed gives
    // "netset.dat".
    Seed("fuzz_desks", "windows", std::string(1, '\0') + "1=C:\\POS1\\\r\n2=D:\\DESK2\\\r\n");
    // Covers a folder without its closing separator and a line with nothing before the '='.
    Seed("fuzz_desks", "posix", "\x01" "3=/srv/pos3/\r\n7=/srv/pos7\r\n=E:\\\r\n");
    Seed("fuzz_screen", "pages", std::string("\x01") + ScreenLine("01", "01", "01", "Milk", "4600000000017") +
                                     ScreenLine("01", "03", "02", "B", "46000001") + ScreenLine("05", "01", "01", "New", ""));
    Seed("fuzz_users", "levels", UserLine('1', 101, "530948162", "100", "Cashier") +
                                     UserLine('2', 102, "846305291", "111", "Senior", '1') +
                                     UserLine('3', 103, "1", "010", "Admin"));
    // The first 33 characters end exactly behind the rights (1 + 1 + 6 + 1 + 20 + 1 + 3), so the
    // line has neither name nor discount column.
    Seed("fuzz_users", "no-names", UserLine('1', 104, "777", "100", "").substr(0, 33) + "\r\n");
    Seed("fuzz_ini", "torvane", "AdministratorCode=1\r\nSeniorCashierCode=2\r\n; comment\r\n[section]\r\nCashierCode = 3\r\n");
    Seed("fuzz_ini", "driver", "CashierPassword=000000\nCOM1=/dev/pts/3\n# x\nCOM2=\n");
}

// ---- the shift archive's own files

TUserRecord Senior() {
    TUserRecord u{};
    u.Tag = 0x02000080;
    u.Rights = 7;
    u.Level = ulSeniorCashier;
    SetUserName(u, "Senior");
    u.UserNumber = 65534;
    return u;
}

// A shift of desk 7 with a receipt, a return, cash in and out and an X1
// marker, its last user block left open (`open`) or closed.
std::string ShiftFile(bool open, bool card) {
    const std::string folder = fuzz::Folder() + "/archive";
    // Each call starts from an empty archive, so no shift of an earlier call can affect the new
    // one.
    fs::remove_all(folder);
    THistoryManager h(folder);
    TRegistrarStatus s{};
    std::strcpy(s.RegistrarSerial, "ZT000123");
    s.ZCounter = 41;
    s.DocCounter = 1200;
    s.LastFiscalNumber = 56;
    s.SalesTotal = 12345000;
    // Without a shift and a user there is nothing useful to store, so the whole run stops instead
    // of leaving a bad seed behind.
    if (!h.NewShift(7, s) || !h.OpenUser(Senior())) std::abort();
    TSaleLine lines[2] = {};
    for (int i = 0; i < 2; ++i) {
        lines[i].Tag = kTagSaleLine;
        // The two digits 13 stand in front of a 14-digit field holding the code: the keys are
        // 1304600000000017 and 1304600000000018.
        lines[i].ItemKey = 13 * 100000000000000LL + 4600000000017LL + i;
        // The name is filled with blanks to its full width and gets no terminating zero.
        std::memset(lines[i].Name, ' ', sizeof lines[i].Name);
        std::memcpy(lines[i].Name, "Goods", 5);
        lines[i].Quantity = 10000 * (i + 1);
        lines[i].Price = 459000;
        lines[i].MaxDiscount = kHundredPercent;
        // The sums are 459000 and 918000, together 1377000, which is the receipt total below. A
        // change here has to be carried over to the total, the payment and the change.
        lines[i].Sum = lines[i].NetSum = 459000 * (i + 1);
    }
    TPaymentLine pays[2] = {};
    pays[0].Tag = pays[1].Tag = kTagPaymentLine;
    pays[0].Means = card ? pmCard : pmCash;
    // Cash is paid in excess, 2000000 - 1377000 = 623000 of change; a card pays the exact total,
    // so its change is 0.
    pays[0].Amount = card ? 1377000 : 2000000;
    if (card) std::strcpy(pays[0].Text, "4276000011112222=2512");
    TClientBlock client{};
    client.Tag = kTagClientBlock;
    std::strcpy(client.CardCode, "CARD0001");
    std::strcpy(client.ClientName, "Ivanov");
    client.DiscountPercent = 30000;
    TReceiptPartData part;
    part.Total = 1377000;
    part.Change = card ? 0 : 623000;
    part.Lines = std::span<const TSaleLine>(lines, 2);
    // Only the first payment belongs to the receipt; the second element is filled later as the
    // refund of the return.
    part.Payments = std::span<const TPaymentLine>(pays, 1);
    part.Client = &client;
    part.Completed = true;
    part.EmployeeCode = "0000000000000000012";
    TShiftRecord dst{};
    h.WriteReceiptPart(dst, part);
    TCashRecord cash{};
    cash.Tag = kTagCashRecord;
    cash.Means = pmCash;
    cash.Amount = 1000000;
    cash.Registered = 1;
    h.WriteCashIn(dst, cash);
    h.WriteX1Report(dst);
    TReturnDocumentData ret;
    ret.Kind = smReturn;
    ret.Total = 459000;
    ret.Lines = std::span<const TSaleLine>(lines, 1);
    pays[1].Means = pays[0].Means;
    // The return takes back the first line only, so the refund equals that line's sum and uses the
    // means the receipt was paid with.
    pays[1].Amount = 459000;
    ret.Refunds = std::span<const TPaymentLine>(pays + 1, 1);
    ret.RefDesk = 7;
    ret.RefShift = 1;
    ret.RefReceipt = 1201;
    ret.Reconciled = true;
    h.WriteReturnDocument(dst, ret);
    h.CloseUser();
    // A second user block follows, holding just the cash-out. It is this block that stays
    // unfinished when `open` is set.
    if (!h.OpenUser(Senior())) std::abort();
    h.WriteCashOut(dst, cash);
    if (!open) h.CloseUser();
    // The name is taken while the shift is still open, and the bytes are read only after the file
    // has been closed.
    const std::string path = h.FileName();
    h.CloseShiftFile();
    return fuzz::ReadFile(path);
}

void ShiftSeeds() {
    Seed("fuzz_shiftfile", "open-cash", ShiftFile(true, false));
    Seed("fuzz_shiftfile", "closed-card", ShiftFile(false, true));
    const std::string torn = ShiftFile(true, false);
    // Dropping the last 17 bytes gives a file that breaks off early, for the recovery path.
    Seed("fuzz_shiftfile", "torn", torn.substr(0, torn.size() - 17));
    Seed("fuzz_viewer", "cash", ShiftFile(false, false));
    Seed("fuzz_viewer", "card", ShiftFile(false, true));
}

// ---- "POS.dat" from the configuration manager

void ConfigSeeds() {
    const std::string folder = fuzz::Folder() + "/config";
    // The old folder has to go, because the defaults are written only when "POS.dat" is missing.
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        TUserManager users;
        TConfigManager config(folder, folder, users);
        // Read straight after construction, before any record is added, so the seed holds just
        // what the manager creates by itself.
        Seed("fuzz_posdat", "defaults", fuzz::ReadFile(folder + "/POS.dat"));
        TUserRecord u{};
        u.Tag = kTagUserRecord;
        u.Rights = 1;
        u.Level = ulCashier;
        SetUserName(u, "Cashier");
        SetUserLoginCode(u, "530948162");
        config.AddUserRecord(u);
        // The library need not exist: the target hands records to the start-up handler without a
        // device manager, so it is not loaded.
        config.AppendDeviceRecord("/opt/torvane/libZelta240MK.so", std::vector<std::uint8_t>(324, 0));
        TPosSettings settings = DefaultPosSettings();
        settings.DeskNumber = 7;
        config.SaveSettings(settings);
    }
    Seed("fuzz_posdat", "user-and-device", fuzz::ReadFile(folder + "/POS.dat"));
}

// ---- registrar replies as the driver's link reads them from the simulator

class TRecordingStream final : public IFPtrStream {
public:
    explicit TRecordingStream(IFPtrStream& inner) : Inner(inner) {}
    bool Open(std::string& error) override { return Inner.Open(error); }
    void Close() override { Inner.Close(); }
    bool IsOpen() const override { return Inner.IsOpen(); }
    int Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) override {
        const int n = Inner.Read(buffer, count, timeoutMs);
        // Only received bytes are kept, joined without gaps; time-outs leave no trace. Written
        // bytes are left out because the target's stream feeds the input to reads alone.
        if (n > 0) Bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        return n;
    }
    int Write(const std::uint8_t* data, std::size_t count, int timeoutMs) override {
        return Inner.Write(data, count, timeoutMs);
    }
    bool Purge() override { return Inner.Purge(); }
    bool ModemStatus(std::uint32_t& status) override { return Inner.ModemStatus(status); }
    std::string Bytes;

private:
    // Not owned; the wrapped stream must outlive this one.
    IFPtrStream& Inner;
};

void ReplySeeds() {
    for (int shiftOpen = 0; shiftOpen < 2; ++shiftOpen) {
        TManualClock clock;
        TMemoryPipe pipe(clock);
        TRegSimOptions o;
        o.StartClock = 45000.5;
        TRegSim sim(pipe.B(), clock, o);
        sim.AttachPumped(pipe);
        if (shiftOpen)
            sim.Modify([](TRegSimState& st) {
                st.ShiftOpen = true;
                st.ShiftStart = st.Clock;
                st.CashierLoggedIn = true;
            });
        TRecordingStream recording(pipe.A());
        TScriptedErrorDialog dialog;
        {
            TFPtrLink link(recording, clock, &dialog);
            std::string error;
            // Opened directly and not through the link, whose drain on opening would swallow
            // replies. The target opens its stream the same way.
            recording.Open(error);
            // The same requests, in the same order, as the fuzz target makes.
            link.FPtrQueryStatus(true);
            TFPtrReply reply;
            // The target also parses this reply, but parsing exchanges no bytes, so the recording
            // does not need it.
            link.FPtrQuery(reply, kQueryS1, true);
            TFPtrCounters counters;
            link.FPtrReadCounters(counters);
            link.FPtrSendFrame("E", 0);
            link.FPtrQuery(reply, kQuerySV, true);
        }
        // The simulator was declared after the pipe and is destroyed before it, so the pump is
        // taken off while both still exist.
        pipe.SetPump(nullptr);
        Seed("fuzz_replies", shiftOpen ? "shift-open" : "shift-closed", recording.Bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds FOLDER\n");
        return 2;
    }
    gOut = argv[1];
    // A fixed clock keeps the current time out of the seeds, so repeated runs do not differ by it.
    plat::SetClockForTests([] { return 46000.5; });
    TextSeeds();
    ShiftSeeds();
    ConfigSeeds();
    ReplySeeds();
    plat::SetClockForTests(nullptr);
    return 0;
}
