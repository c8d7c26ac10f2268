// The users file "users.txt" as the user manager reads it, then logins with
// codes taken from the input and the numbering of a new user. Property: a
// users file that loads still loads after a well-formed line is appended.
#include <string>

#include "Autorize.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(fuzz::Bytes(data, size));
    bool loaded;
    {
        TUserManager users;
        loaded = users.LoadTextUsers(input, false);
        users.LoadTextUsers(input, true);
        users.Login(0, std::string_view(input).substr(0, input.find('\r')));
        users.Login(1, "1");
        users.NextUserNumber();
    }
    if (!loaded) return 0;
    std::string grown = input;
    if (!grown.empty() && grown.back() != '\n') grown += "\r\n";
    grown += "1    999 987654321            100      APPENDED USER       \r\n";
    TUserManager again;
    FUZZ_CHECK(again.LoadTextUsers(grown, false));
    return 0;
}
