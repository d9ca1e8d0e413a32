#pragma once

#include <QLabel>
#include <QString>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "TextElision.h"

// A plain-text label that shows as much of its text as its rectangle holds: lines of the
// label's width, no more than fit its height nor than maxLines, the last one ending with "…"
// when the text goes on (see LayOutLines). Each line takes the height of the fonts that its
// characters are drawn in, and right-to-left text starts at the right. text() is what is
// drawn; FullText() what was given. Only the visible start of the text is ever laid out,
// whatever its length.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int AnyNumberOfLines = std::numeric_limits<int>::max();

    explicit ElidedLabel(int maxLines, QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return fullText; }
    // A text that needs this many lines gets them: when they do not fit the label in its
    // font (a font or a script whose lines are taller than the label was made for), the text
    // is drawn in a smaller size of the font, down to MinimumScale of it.
    void SetLinesShownWhole(int lines);
    // A text cut short in the label's font is drawn in the largest smaller size, down to
    // MinimumScale of it, at which the whole of it shows; it is cut only when no size does.
    void SetShrinksToShowWhole(bool shrinks);
    static constexpr double MinimumScale = 0.6;
    // Fits the text to the label's present rectangle again; resizing does it by itself, but
    // the resize of a hidden window only arrives when it is shown.
    void Elide();

    // The lines as drawn, in the label's coordinates, and the font that draws them.
    const std::vector<TextLine>& Lines() const { return laidOut.lines; }
    const QFont& DrawnFont() const { return drawnFont; }
    Qt::LayoutDirection DrawnDirection() const { return TextDirection(fullText); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LaidOutText LayOut(const QFont& font) const;
    // The label's font in a size, and the lines that it draws in the label.
    struct Fitting {
        QFont font;
        LaidOutText laidOut;
    };
    // From the size below below's down to the smallest that the label draws, the first fitting
    // that accepts.
    std::optional<Fitting> FirstSmallerFitting(const std::function<bool(const Fitting&)>& accepts,
                                               const QFont& below) const;
    QString fullText;
    int maxLines;
    int linesShownWhole = 1;
    bool shrinksToShowWhole = false;
    QFont drawnFont;
    LaidOutText laidOut;
};
