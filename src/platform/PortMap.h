// Port names of the driver's settings ("COM1".."COM9") on this machine.
// The port map file ("Zelta240MK.ini" beside the driver library) may name a
// device for any of them ("COM1=/dev/ttyUSB0", or a simulator's
// pseudo-terminal); without an entry COMn is /dev/ttyS(n-1).
#pragma once
#include <string>
#include <vector>

namespace plat {

struct TPortEntry {
    std::string Name;  // "COM1".."COM9"
    std::string Path;  // the device it opens
};

// "COMn" (any letter case, n = 1..9) through the map, else /dev/ttyS(n-1);
// an absolute path is kept as it is; anything else gives an empty path.
std::string MapPortName(const std::string& name, const std::string& mapFile);

// The ports to offer, COM1..COM9 in order: each with a map entry, and each
// whose default device is a serial port the kernel lists in `sysClassTty`
// (an entry with a "device" link).
std::vector<TPortEntry> ListSerialPorts(const std::string& mapFile,
                                        const std::string& sysClassTty = "/sys/class/tty");

// The port map file beside a loaded module: the folder of the shared object
// that holds `address` (dladdr) + "/Zelta240MK.ini"; empty when unknown.
std::string PortMapFileBeside(const void* address);

}  // namespace plat
