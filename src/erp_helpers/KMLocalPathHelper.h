#pragma once

#include <QString>

// The app's documents and caches folders. The account's archive files in
// the documents folder are KMAccountArchive's.
class KMLocalPathHelper
{
public:
    KMLocalPathHelper() = delete;

    // Each looked up once per process.
    static QString documentsPath();
    static QString cachesPath();
};
