/*
 * Keeps the current view pointer, replacing null with a static silent view so that PosView() can
 * always dereference it.
 */
#include "PosView.h"

namespace {
TSilentPosView gSilent;
TPosView* gView = &gSilent;
}  // namespace

TPosView& PosView() { return *gView; }
void SetPosView(TPosView* view) { gView = view ? view : &gSilent; }
