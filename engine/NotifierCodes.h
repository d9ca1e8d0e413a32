#pragma once

// The coded values that the store's columns, the notification record and the windows share.
// They are plain ints: the store's Type and New columns, the record's New and ID and the
// store's feed operations all hold them as numbers. The stored values are the file format.

// A feed's type (TableURL.Type), and the type argument of the feed maps and the polls.
namespace FeedType {
inline constexpr int BuiltIn = 1;  // one of the program's own feeds
inline constexpr int User = 2;     // a feed the user added
// As an argument: feeds of any type (the feed maps), or, for a poll, no type at all: the one
// feed chosen by its ID.
inline constexpr int Any = -1;
}  // namespace FeedType

// An item's state (TableData.New and the record's New).
namespace ItemState {
inline constexpr int Unnotified = 1;  // stored and not yet handed out
inline constexpr int HandedOut = 0;   // handed to the pop-up
inline constexpr int Read = 2;        // opened by the user
// Never stored, only held by a record in memory.
inline constexpr int Displayed = 3;  // already presented by the pop-up
inline constexpr int NotSet = -1;    // a record fresh from its constructor or its feed
}  // namespace ItemState

// The record ID of the notice that an update is ready; stored items have positive IDs.
inline constexpr int UpdateNoticeID = -2;
