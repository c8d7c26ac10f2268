// The discount-client catalogue "newcurclient.txt" ("newcurclient.dat" once in
// use) and the store-wide scale that gives every sale its discount percent.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Files.h"
#include "Locale.h"
#include "Notifier.h"
#include "POSTypes.h"

// One step of a scale: from Threshold (money) on, Value (percent x 10,000) applies.
struct TDiscountStep {
    TMoney Threshold;
    TMoney Value;
};

struct TDiscountScheme {
    std::int32_t SchemeNumber = 0;   // as read; its absolute value is the kind
    char SchemeName[14] = {};        // Windows-1251, at most 13 characters
    std::vector<TDiscountStep> Steps;  // in file order
    std::int32_t StepCount() const { return static_cast<std::int32_t>(Steps.size()); }
};

// The longest line of the catalogue, without its CR LF, and the read buffer.
constexpr int kClientLineMax = 130;
constexpr int kClientChunk = kClientLineMax + 2;

class TDiscontManager : public TNotifyObject {
public:
    // Chooses the catalogue in `folder` and loads it. Numbers are read with
    // `decimalSeparator` (the regional one unless a test gives another).
    explicit TDiscontManager(std::string folder, char decimalSeparator = plat::DecimalSeparator());
    ~TDiscontManager() override;

    // The store-wide scale applied to `amount`: a percent x 10,000, never below 0.
    TMoney GetDiscount(TMoney amount) const;
    // No client is selected (the discount comes from the store-wide scale alone).
    void ResetClient();
    // Takes a pending catalogue into use (GUI thread). Without one: true when a
    // catalogue is connected, otherwise an error note and false.
    bool ApplyPendingCatalog();

    // Watcher thread: claims "newcurclient.txt" and records it as pending.
    std::string AcceptFile(const std::string& name) override;
    void FileArrived(const std::string& name) override;

    bool IsConnected() const { return CatalogFile.IsOpen(); }
    const TDiscountScheme* GetStoreScale() const { return StoreScale.get(); }
    const std::vector<TDiscountScheme>& GetClientSchemes() const { return ClientSchemes; }
    const std::vector<std::string>& GetCardCodes() const { return CardCodes; }
    std::string GetCurrentName() const;
    std::string GetPendingName() const;

private:
    bool LoadCurrent();
    void ClearCatalog();
    void ParseLine(std::string_view line);

    char DecimalSeparator;
    plat::TFile CatalogFile;
    std::unique_ptr<TDiscountScheme> StoreScale;
    std::vector<TDiscountScheme> ClientSchemes;
    std::vector<std::string> CardCodes;
    std::string CurrentName;
    std::string PendingName;
    // Load-time state of the parser.
    bool InCardSection = false;
    bool ScaleRefused = false;
    int LongLines = 0;
};

// Parses a number in the catalogue's format (blanks around it, an optional
// sign, digits with `decimalSeparator`, an optional exponent) and answers it
// times 10^scaleDigits, rounded to the nearest integer with ties to even; 0 when
// the text is not such a number or does not fit.
std::int64_t ParseCatalogNumber(std::string_view text, char decimalSeparator, int scaleDigits);
