// Port names of the settings on this machine, the port list and the
// key=value reader behind the port map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "PortMap.h"

namespace {

namespace fs = std::filesystem;

class PortMapTest : public testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        // The process id and the test name keep parallel runs and neighbouring tests out of each
        // other's directory; the remove_all below clears what an earlier run under the same id
        // left.
        Dir = fs::temp_directory_path() / ("portmap-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = Dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps the line ends as given.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

TEST_F(PortMapTest, NamesThroughTheMapElseTtyS) {
    const std::string map = Write("Zelta240MK.ini", "; ports\n[ports]\nCOM1=/dev/pts/5\n com3 = /dev/ttyUSB0 \nCOM2=\n");
    // Without a usable entry COMn becomes ttyS(n-1) for n from 1 to 9, so COM9 gives ttyS8 while
    // COM0 and COM10 give nothing. An empty value, as for COM2, counts as no entry.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/pts/5"}, {"com1", "/dev/pts/5"}, {"COM3", "/dev/ttyUSB0"}, {"COM2", "/dev/ttyS1"},
        {"COM9", "/dev/ttyS8"}, {"/dev/ttyACM0", "/dev/ttyACM0"}, {"COM0", ""}, {"COM10", ""}, {"LPT1", ""}, {"", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(plat::MapPortName(name, map), path) << name;
    EXPECT_EQ(plat::MapPortName("COM1", (Dir / "missing.ini").string()), "/dev/ttyS0");
    EXPECT_EQ(plat::MapPortName("COM1", ""), "/dev/ttyS0");
}

TEST_F(PortMapTest, ListOffersMappedAndPresentPorts) {
    fs::create_directories(Dir / "sys" / "ttyS0" / "device");
    fs::create_directories(Dir / "sys" / "ttyS1");  // no device behind it
    fs::create_directories(Dir / "sys" / "ttyS3" / "device");
    // The map adds COM2 although ttyS1 has no device, and for COM4 it wins over the ttyS3 found on
    // the machine.
    const std::string map = Write("map.ini", "COM2=/dev/pts/7\nCOM4=/dev/ttyUSB1\n");
    const auto ports = plat::ListSerialPorts(map, (Dir / "sys").string());
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].Name, "COM1");
    EXPECT_EQ(ports[0].Path, "/dev/ttyS0");
    EXPECT_EQ(ports[1].Name, "COM2");
    EXPECT_EQ(ports[1].Path, "/dev/pts/7");
    EXPECT_EQ(ports[2].Name, "COM4");
    EXPECT_EQ(ports[2].Path, "/dev/ttyUSB1");
    EXPECT_TRUE(plat::ListSerialPorts("", (Dir / "nothing").string()).empty());
}

TEST_F(PortMapTest, IniReader) {
    plat::TIniFile ini;
    // Lines without a key or without '=' are skipped. The first '=' splits, and both spellings of
    // Key stay in Entries while Get takes the later one.
    ini.Parse("# comment\r\nCashierPassword = 12345\r\nbroken line\n=novalue\nKey=a=b\nkey=last\n");
    EXPECT_EQ(ini.Get("cashierpassword"), "12345");
    EXPECT_EQ(ini.Get("KEY"), "last");
    EXPECT_EQ(ini.Get("missing", "90817"), "90817");
    EXPECT_TRUE(ini.Has("Key"));
    EXPECT_EQ(ini.Entries().size(), 3u);
    EXPECT_EQ(ini.Entries()[1].second, "a=b");
    EXPECT_TRUE(ini.Load((Dir / "none.ini").string())) << "a missing file is empty, not an error";
    EXPECT_TRUE(ini.Entries().empty());
}

}  // namespace
