#pragma once
// The learning record in an SQLite file of the data folder: created owner-only, the rollback
// journal (a data folder may sit on a network drive, where a write-ahead log does not work),
// and a busy timeout so that two copies of the program wait for each other.

#include "learning/LearningStore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vexamo {

enum class StoreOpenStatus {
    Ok,
    Damaged, // the file is not a database of ours, or is damaged: it was left untouched
    Newer,   // written by a newer version of the program: left untouched
    Failed,  // could not be opened or created (permissions, disk)
};

// What opening a store gave, for either engine.
struct StoreOpenResult {
    StoreOpenStatus status = StoreOpenStatus::Failed;
    std::unique_ptr<LearningStore> store; // set when Ok
    std::string message; // Spanish, UTF-8, naming the file or server; empty when Ok
};
using SqliteOpenResult = StoreOpenResult;

inline constexpr int kLearningBusyTimeoutMs = 15000;

// Opens the database, creating it (mode 0600) and bringing its schema up to date.
SqliteOpenResult OpenSqliteStore(const std::filesystem::path& file);

// Where SetDamagedStoreAside would move `file` now: "<stem> (dañado <n>)<extension>" beside
// it, with the first n from 1 that is free.
std::filesystem::path DamagedStoreAsideName(const std::filesystem::path& file);

// Moves a damaged database aside, to "<stem> (dañado <n>)<extension>" beside it (the first n
// from 1 that is free), with its journal. Returns the new path, or empty with `error` set.
std::filesystem::path SetDamagedStoreAside(const std::filesystem::path& file, std::string& error);

} // namespace vexamo
