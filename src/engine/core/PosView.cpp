#include "PosView.h"

namespace {
class TSilentView final : public TPosView {
public:
    bool Note(TNoteKind, const std::string&) override { return false; }
    void PlainErrorBox(const std::string&) override {}
    void ShowPosState(TPosState, TPosState) override {}
    void SetWaitCursor(bool) override {}
    void ProgressOpen(const std::string&, int) override {}
    void ProgressStep(int) override {}
    void ProgressClose() override {}
    void Quit() override {}
};
TSilentView gSilent;
TPosView* gView = &gSilent;
}  // namespace

TPosView& PosView() { return *gView; }
void SetPosView(TPosView* view) { gView = view ? view : &gSilent; }
