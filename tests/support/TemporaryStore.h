#pragma once

// Store files in a temporary folder for the tests of the store and of its users.
// Header only: include it from a test program that links the engine.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "SqliteConnection.h"
#include "TDataModule.h"

class TemporaryStore {
public:
    TemporaryStore() { EXPECT_TRUE(folder.isValid()); }

    // The data folder, with its trailing separator.
    QString Folder() const { return folder.path() + QLatin1Char('/'); }
    QString File() const { return Folder() + QStringLiteral("BDD.adb"); }

    // A store object on the file, initialised.
    std::unique_ptr<TDataModuleBDD> Open() const {
        auto store = std::make_unique<TDataModuleBDD>(nullptr, File());
        store->Init();
        return store;
    }

    // A connection of its own on the file, to look at the rows or change them behind the
    // store objects' backs.
    std::unique_ptr<SqliteConnection> Inspect() const { return std::make_unique<SqliteConnection>(File(), false); }

    // The single integer that `sql` yields on the file (a count, say).
    int Count(const char* sql) const {
        auto connection = Inspect();
        auto query = connection->Prepare(sql);
        return query->Step() ? query->ColumnInt(0) : -1;
    }

private:
    QTemporaryDir folder;
};
