// Time the pop-up window takes to display one record on the main thread, for records whose
// title, description and feed address are short, long, or a million characters each. Runs the
// real window on Qt's offscreen platform (unless another is chosen); prints the median and
// the slowest of several displays (with the layout and painting they cause), in milliseconds.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "TFormNotif.h"

namespace {

constexpr int Rounds = 9;

struct Texts {
    const char* name;
    QString title;
    QString description;
    QString domain;
};

std::vector<Texts> Cases() {
    return {
        {"short", QStringLiteral("Registres de Lyon"), QStringLiteral("Des actes retrouvés."),
         QStringLiteral("https://cercle.example/")},
        {"long (2 kB each)", QStringLiteral("Relevés des registres paroissiaux ").repeated(60),
         QStringLiteral("Les tables décennales de l'Ain ont été indexées. ").repeated(40),
         QStringLiteral("https://archives.example/") + QStringLiteral("registres/").repeated(200)},
        {"a million characters each", QStringLiteral("Mariages de Bretagne ").repeated(50'000),
         QStringLiteral("Arbre généalogique des familles du Morvan. ").repeated(24'000),
         QStringLiteral("https://genealogie.example/") + QStringLiteral("a/").repeated(500'000)},
        {"a million letters without a space", QString(1'000'000, u'é'), QString(1'000'000, u'x'),
         QString(1'000'000, u'w')},
    };
}

double Milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TFormNotif form;
    form.show();
    int id = 0;
    std::printf("pop-up display time, %d displays each (ms):\n", Rounds);
    for (const Texts& texts : Cases()) {
        std::vector<double> times;
        for (int round = 0; round < Rounds; ++round) {
            auto record = std::make_unique<TInfoNotification>();
            record->SetID(++id);
            // A new text each time: a label shown the same text again has nothing to do.
            const QString number = QString::number(round);
            record->SetTitle(number + texts.title);
            record->SetDescription(number + texts.description);
            record->SetDomain(number + texts.domain);
            TInfoNotification* shown = record.get();
            form.AddNotification(std::move(record));
            QElapsedTimer timer;
            timer.start();
            form.Display(shown);
            // The layout and painting that the display asks for run from the event loop.
            QApplication::processEvents();
            form.repaint();
            times.push_back(Milliseconds(timer));
        }
        std::sort(times.begin(), times.end());
        std::printf("  %-36s median %7.2f   slowest %7.2f\n", texts.name, times[times.size() / 2], times.back());
    }
    return 0;
}
