#pragma once

#include <QComboBox>

// A combo box whose current text ends with "…" when it is wider than the box, instead of
// being cut through a letter.
class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The current text as the box shows it.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextField() const;
};
