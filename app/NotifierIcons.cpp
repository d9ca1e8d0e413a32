#include "NotifierIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <functional>

namespace {

QPixmap Draw(int size, const std::function<void(QPainter&, qreal)>& draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size);
    return pixmap;
}

void DrawBell(QPainter& painter, qreal size) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(46, 50, 47));
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    QPainterPath bell;
    bell.moveTo(size * 0.22, size * 0.70);
    bell.cubicTo(size * 0.32, size * 0.60, size * 0.28, size * 0.22, size * 0.50, size * 0.20);
    bell.cubicTo(size * 0.72, size * 0.22, size * 0.68, size * 0.60, size * 0.78, size * 0.70);
    bell.closeSubpath();
    painter.setBrush(QColor(208, 165, 61));
    painter.drawPath(bell);
    painter.drawEllipse(QPointF(size * 0.50, size * 0.78), size * 0.08, size * 0.08);
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(Draw(size, DrawBell));
    return icon;
}

QIcon DeleteSymbol() {
    return QIcon(Draw(16, [](QPainter& painter, qreal size) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(204, 32, 32));
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5, 5), QPointF(size - 5, size - 5));
        painter.drawLine(QPointF(size - 5, 5), QPointF(5, size - 5));
    }));
}

QIcon UnreadStar() {
    return QIcon(Draw(16, [](QPainter& painter, qreal size) {
        QPolygonF star;
        const QPointF centre(size / 2, size / 2 + 0.5);
        for (int point = 0; point < 10; ++point) {
            const qreal radius = point % 2 == 0 ? size / 2 - 0.5 : size / 4.8;
            const qreal angle = qDegreesToRadians(-90.0 + point * 36.0);
            star << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        }
        painter.setPen(QPen(QColor(196, 150, 0), 0.8));
        painter.setBrush(QColor(255, 214, 0));
        painter.drawPolygon(star);
    }));
}
