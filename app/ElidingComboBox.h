#pragma once

#include <QComboBox>

// A combo box whose current text ends with "…" when it is wider than the box, instead of
// being cut through a letter. Its drop-down list is at least as wide as the box, at most
// MaximumPopupScale times as wide as the box's window, within the window's span where it
// fits, and always inside the screen; the names that it is too narrow for end with "…" too.
class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    static constexpr double MaximumPopupScale = 1.0;

    // The current text as the box shows it.
    QString ShownText() const;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextField() const;
    // Where the drop-down may lie: the screen's work area.
    QRect PopupBounds() const;

    // The most width that a name of the drop-down asks for.
    int widestName = QWIDGETSIZE_MAX;
};
