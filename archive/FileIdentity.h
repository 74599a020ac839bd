#pragma once

#include <QString>

#include <cstdint>

// What tells one version of a file from another: which file it is and when it last changed.
// A default value stands for "not known" and matches nothing.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;

    bool known() const { return size >= 0; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file at path, links followed; unknown when nothing is there.
FileIdentity fileIdentity(const QString& path);

// The file behind an open descriptor, wherever it has been renamed or unlinked to.
FileIdentity openFileIdentity(int handle);
