#pragma once

#include <QString>

#include "LoopbackServer.h"

// Two feeds and a picture on 127.0.0.1: a genealogy circle's news (one item with a picture)
// and a record office's feed with a long name, a long address and a very long item. Every
// answer carries a Last-Modified date in the future, so every poll reads the documents.
class GenealogySite {
public:
    static inline const QString CircleName = QStringLiteral("Cercle généalogique du Morvan");
    static inline const QString ArchivesName = QStringLiteral(
        "Archives départementales de la Nièvre : nouveautés des registres paroissiaux, de l'état civil et "
        "des recensements numérisés");
    static inline const QString PictureTitle =
        QStringLiteral("Le registre paroissial de Vézelay (1692-1792) est en ligne");
    static inline const QString LongTitle = QStringLiteral(
        "Mise en ligne des registres paroissiaux et d'état civil de Château-Chinon, Corbigny, Lormes, "
        "Montsauche-les-Settons, Moulins-Engilbert et Saint-Saulge, de 1600 à 1902, avec leurs tables "
        "décennales");

    GenealogySite();

    QString CircleFeed() const { return server.Url("/feeds/morvan.xml"); }
    QString ArchivesFeed() const { return server.Url("/feeds/nievre.xml"); }

private:
    LoopbackServer server;
};
