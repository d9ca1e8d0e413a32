#pragma once

#include <QList>
#include <QObject>

class QAbstractItemView;

// Keys that act on the current item of a list as a click on it does. One of the keys pressed
// on the view (without Ctrl, Alt or Meta) while it has a current item reports that item's row
// by Pressed, once the key's event is over: the handler may ask a modal question or refill
// the list, and an item that is gone by then is not reported. A list that the keyboard
// reaches without a current item makes its first one current, so that the keys have an item
// to act on and its focus mark shows which. The view owns its watcher.
class ItemKeys : public QObject {
    Q_OBJECT
public:
    ItemKeys(QAbstractItemView* view, QList<int> keys);

signals:
    void Pressed(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeFirstItemCurrent();

    QAbstractItemView* view;
    QList<int> keys;
};
