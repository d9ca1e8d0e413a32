/*
 * Filters events of one view. When focus arrives for any reason other than the mouse, a current
 * item is set. A plain press of a listed key while an item is current is swallowed and reported by
 * a queued call. The persistent index follows the item through model changes until that call runs.
 */
#include "ItemKeys.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPersistentModelIndex>

ItemKeys::ItemKeys(QAbstractItemView* view, QList<int> keys) : QObject(view), view(view), keys(std::move(keys)) {
    view->installEventFilter(this);
}

void ItemKeys::MakeFirstItemCurrent() {
    const QAbstractItemModel* model = view->model();
    // Nothing is done when an item is already current, there is no model, or the root has no rows.
    if (view->currentIndex().isValid() || model == nullptr || model->rowCount(view->rootIndex()) == 0)
        return;
    // NoUpdate makes the item current without selecting it.
    view->selectionModel()->setCurrentIndex(model->index(0, 0, view->rootIndex()), QItemSelectionModel::NoUpdate);
}

bool ItemKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view && event->type() == QEvent::FocusIn &&
        static_cast<const QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        MakeFirstItemCurrent();
    if (watched != view || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Shift is not in the mask, so Shift with a listed key still counts.
    const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const QPersistentModelIndex item = view->currentIndex();
    if (!plain || !keys.contains(key->key()) || !item.isValid())
        return QObject::eventFilter(watched, event);
    QMetaObject::invokeMethod(
        this,
        [this, item] {
            // Checked again, because rows may have been removed before the queued call runs.
            if (item.isValid())
                emit Pressed(item.row());
        },
        Qt::QueuedConnection);
    // Returning true keeps the view from handling the key as well.
    return true;
}
