// The documents of a shift file as stored, in order, read the way the archive
// viewer reads them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessnMng.h"

// Appends every document of the shift file at `path` to `out`; false when the
// file does not open. A document that does not read is a failure of the test.
inline bool ReadStoredDocuments(const std::string& path, std::vector<TStoredDocument>& out) {
    TSessionManager reader;
    if (!reader.OpenShiftFile(path, faReadOnly)) return false;
    reader.EnumUsers([&](TSessionManager& m) {
        m.EnumDocuments([&](TSessionManager& d) {
            TStoredDocument sd;
            EXPECT_TRUE(d.ReadDocument(sd));
            out.push_back(sd);
            return false;
        });
        return false;
    });
    return true;
}

inline std::vector<TStoredDocument> StoredDocuments(const std::string& path) {
    std::vector<TStoredDocument> out;
    EXPECT_TRUE(ReadStoredDocuments(path, out)) << path;
    return out;
}
