/*
 * Tests that ScopedReplacement installs a message sink for its lifetime and puts the previous one
 * back when destroyed. With nesting, "a" reaches the inner sink, "b" reaches the outer sink again,
 * and "c" reaches neither.
 */
#include "ReplaceableHook.h"

#include "MessageBox.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(ScopedReplacement, PutsBackWhatItReplacedAlsoWhenNested) {
    QStringList seen;
    {
        const ScopedReplacement outer(SetMessageSink,
                                      [&](const QString& text) { seen << QStringLiteral("outer ") + text; });
        {
            const ScopedReplacement inner(SetMessageSink,
                                          [&](const QString& text) { seen << QStringLiteral("inner ") + text; });
            ShowMessage(QStringLiteral("a"));
        }
        ShowMessage(QStringLiteral("b"));
    }
    ShowMessage(QStringLiteral("c"));  // the default: standard error
    EXPECT_EQ(seen, QStringList({QStringLiteral("inner a"), QStringLiteral("outer b")}));
    EXPECT_FALSE(SetMessageSink(nullptr)) << "nothing stays installed";
}

}  // namespace
