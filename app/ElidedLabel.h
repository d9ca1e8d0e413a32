#pragma once

#include <QLabel>
#include <QString>
#include <limits>

// A plain-text label that shows as much of its text as its rectangle holds: lines of the
// label's width, no more than fit its height nor than maxLines, the last one ending with "…"
// when the text goes on (see ElideToLines). text() is what is drawn; FullText() what was given.
// Only the visible start of the text is ever laid out, whatever its length.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int AnyNumberOfLines = std::numeric_limits<int>::max();

    explicit ElidedLabel(int maxLines, QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return fullText; }
    // Fits the text to the label's present rectangle again; resizing does it by itself, but
    // the resize of a hidden window only arrives when it is shown.
    void Elide();
    // The height that each line of text in this font takes when drawn, in whole pixels.
    static int LineHeight(const QFont& font);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString fullText;
    int maxLines;
};
