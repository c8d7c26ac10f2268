// The archive with a switch that makes every write to its files fail.
#pragma once
#include <cstdint>

#include "HistrMng.h"

class TFailingHistory : public THistoryManager {
public:
    using THistoryManager::THistoryManager;
    bool FailWrites = false;

protected:
    bool WriteDurable(std::int64_t offset, const void* buffer, std::int64_t count) override {
        if (FailWrites) return false;
        return THistoryManager::WriteDurable(offset, buffer, count);
    }
};
