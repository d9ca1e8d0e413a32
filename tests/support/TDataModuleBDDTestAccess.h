#pragma once

// Reaches the parts of a store object that its users never see: the constructor that takes a
// fixed name suffix, and its connection, on which tests make SQLite fail.
// Header only: include it from a test program that links the engine.

#include <memory>
#include <string>

#include "SqliteConnection.h"
#include "TDataModule.h"

class TDataModuleBDDTestAccess {
public:
    static std::unique_ptr<TDataModuleBDD> WithSuffix(const QString& file, const std::string& suffix) {
        return std::unique_ptr<TDataModuleBDD>(new TDataModuleBDD(nullptr, file, suffix));
    }
    static SqliteConnection& Connection(const TDataModuleBDD& store) { return store.Connection(); }
};
