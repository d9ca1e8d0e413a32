#pragma once

#include "DateTime.h"
#include "NotifierCodes.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

// One notification: an item of a feed, or the notice that an update is ready. A plain
// holder of values; whoever fills or reads it takes every decision about its content.
// Records pass from holder to holder by pointer and are never copied.
class TInfoNotification {
public:
    TInfoNotification();
    ~TInfoNotification() = default;
    TInfoNotification(const TInfoNotification&) = delete;
    TInfoNotification& operator=(const TInfoNotification&) = delete;

    void SetTitle(QString value) { Title = std::move(value); }
    QString GetTitle() const { return Title; }
    // The item's identity within its feed (its guid or id text, unchanged); for the
    // update notice, the installer's path.
    void SetMD5(QString value) { MD5 = std::move(value); }
    QString GetMD5() const { return MD5; }
    void SetDescription(QString value) { Description = std::move(value); }
    QString GetDescription() const { return Description; }
    void SetURL(QString value) { URL = std::move(value); }
    QString GetURL() const { return URL; }
    void SetURLImage(QString value) { URLImage = std::move(value); }
    QString GetURLImage() const { return URLImage; }
    // Item state code (ItemState).
    void SetNew(int value) { New = value; }
    int GetNew() const { return New; }
    void SetDatePub(TDateTime value) { DatePub = value; }
    TDateTime GetDatePub() const { return DatePub; }
    void SetDomain(QString value) { Domain = std::move(value); }
    QString GetDomain() const { return Domain; }
    // Number of the stored item; UpdateNoticeID for the update notice. Left unset by the constructor: 0,
    // which names no stored item, nor the update notice, nor the pop-up's "nothing on display".
    void SetID(int value) { ID = value; }
    int GetID() const { return ID; }

private:
    QString Title;
    QString MD5;
    QString Description;
    QString URL;
    QString URLImage;
    int New = ItemState::NotSet;
    TDateTime DatePub;
    QString Domain;
    int ID = 0;
};

// Records in order; the list owns them. An entry may be empty (a feed with nothing new).
using TNotificationList = std::vector<std::unique_ptr<TInfoNotification>>;

// Feed ID to one text per feed (its address or its name), in ascending ID.
using TFeedMap = std::map<int, QString>;
