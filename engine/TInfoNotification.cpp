/*
 * Builds an empty notification that is dated at the moment it is made.
 */
#include "TInfoNotification.h"

TInfoNotification::TInfoNotification() {
    SetTitle(QString());
    SetMD5(QString());
    SetDescription(QString());
    SetURL(QString());
    SetURLImage(QString());
    SetNew(ItemState::NotSet);
    SetDatePub(Now());
}
