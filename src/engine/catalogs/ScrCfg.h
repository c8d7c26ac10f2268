// The sale screen's goods-button layout: "screen.txt" from the back office,
// "screen.dat" once in use, read into ScreenSections.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Notifier.h"
#include "POSSet.h"

constexpr int kScreenRows = 7;
constexpr int kScreenColumns = 5;
// Colours are the platform's 0x00BBGGRR values.
struct TScreenButton {
    std::uint32_t Color = 0;
    std::uint32_t FontColor = 0;
    char Caption[20] = {};   // Windows-1251, zero-terminated
    char ItemCode[16] = {};  // sent unchanged as the text of pcEnter
};

struct TScreenPage {
    std::int32_t Number = 0;
    std::uint32_t PanelColor = 0;
    std::uint32_t FontColor = 0;
    char Caption[20] = {};
    // Row by row; empty where there is no button.
    std::unique_ptr<TScreenButton> Buttons[kScreenRows][kScreenColumns];
};

// Pages in ascending Number; the array owns its pages and their buttons.
using TScreenSections = std::vector<std::unique_ptr<TScreenPage>>;
// The layout the sale screen draws.
extern TScreenSections ScreenSections;

class TScreenManager : public TNotifyObject {
public:
    using TNotifyObject::TNotifyObject;

    // Rebuilds `pages` from `fileName` in the manager's folder (the letter case
    // of the name does not count), with the weekday flags of today and the
    // packing setting of PosSettings. False, with `pages` untouched, when the
    // file is missing or cannot be read.
    bool LoadScreen(TScreenSections& pages, const std::string& fileName) {
        return LoadScreen(pages, fileName, PosSettings.PackButtons != 0);
    }
    bool LoadScreen(TScreenSections& pages, const std::string& fileName, bool packButtons);

    // Watcher thread: claims "screen.txt" and puts it into use at once as "screen.dat".
    std::string AcceptFile(const std::string& name) override;
    void FileArrived(const std::string& name) override;
    // Makes the pending file the current one, renamed to "screen.dat".
    void ApplyNewFile();

    std::string GetCurrentName() const;
    std::string GetPendingName() const;

private:
    std::string PendingName;
    std::string CurrentName;
};
