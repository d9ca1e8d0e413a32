/*
 * Turns the outcome of each start-up check into one French sentence for the user, or an empty
 * string when the start may go on: the data folder check, the single-instance lock's state and the
 * store's initialisation. Every refusal begins with Prefix; all but the store's end with Ending,
 * while the store's says itself that the program stops. The two helpers above put system error
 * numbers and store faults into the user's words.
 */
#include "StartUpRefusal.h"

#include "PrivateFolder.h"
#include "SingleInstanceGuard.h"
#include "StoreFault.h"
#include "TDataModule.h"

#include <cerrno>
#include <cstring>

namespace {

const QString Prefix = QStringLiteral("Notifications de Corvanelle : ");
const QString Ending = QStringLiteral(" ; le programme ne démarre pas.");

// The system's error in words of the user, for the causes a start meets.
QString SystemErrorText(int error) {
    // Causes that read the same to the user share one text; any other number is shown as the
    // number followed by the C library's own text for it.
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("permission refusée");
        case EROFS:
            return QStringLiteral("système de fichiers en lecture seule");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("disque plein");
        case ENOTDIR:
        case EEXIST:
            return QStringLiteral("un fichier occupe sa place ou celle d'un dossier parent");
        case ENOLCK:
            return QStringLiteral("le système de fichiers ne prend pas en charge les verrous");
        default:
            return QStringLiteral("erreur système %1 : %2")
                .arg(error)
                .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString StoreFaultText(const Exception& failure) {
    // StoreFault::Other, and any value the switch does not list, end after it in a generic text
    // carrying the exception's own message.
    switch (StoreFaultOf(failure)) {
        case StoreFault::NotRegularFile:
            return QStringLiteral("ce n'est pas un fichier ordinaire");
        case StoreFault::Link:
            return QStringLiteral("c'est un lien symbolique, qui n'est pas suivi");
        case StoreFault::ForeignTables:
            return QStringLiteral("c'est la base de données d'un autre programme");
        case StoreFault::UnexpectedTables:
            return QStringLiteral("ses tables n'ont pas la forme attendue");
        case StoreFault::ReadOnly:
            return QStringLiteral("il ne peut pas être créé ou modifié (lecture seule)");
        case StoreFault::CannotOpen: {
            // 0 means the failure carries no system error, and the text then gives no cause;
            // otherwise the cause is added in parentheses.
            const int error = SystemErrorOf(failure);
            const QString cannotOpen = QStringLiteral("il ne peut pas être ouvert");
            return error == 0 ? cannotOpen : cannotOpen + QStringLiteral(" (%1)").arg(SystemErrorText(error));
        }
        case StoreFault::NotDatabase:
            return QStringLiteral("ce n'est pas une base de données, ou elle est endommagée");
        case StoreFault::DiskFull:
            return QStringLiteral("le disque est plein");
        case StoreFault::Busy:
            return QStringLiteral("un autre programme l'occupe");
        case StoreFault::Other:
            break;
    }
    return QStringLiteral("erreur de la base de données (%1)").arg(failure.Message);
}

}  // namespace

QString DataFolderRefusal(const QString& dataFolder) {
    const PrivateFolderCheck check = MakeOrCheckPrivateFolder(dataFolder);
    const QString folder = Prefix + QStringLiteral("le dossier de données « %1 » ").arg(dataFolder);
    // Each outcome other than Private gives a refusal naming the folder; NotMade adds the system's
    // cause from check.error.
    switch (check.outcome) {
        case PrivateFolderCheck::Outcome::Private:
            return {};
        case PrivateFolderCheck::Outcome::NotMade:
            return folder + QStringLiteral("ne peut pas être créé (%1)").arg(SystemErrorText(check.error)) + Ending;
        case PrivateFolderCheck::Outcome::OwnedByAnother:
            return folder + QStringLiteral("appartient à un autre utilisateur") + Ending;
        case PrivateFolderCheck::Outcome::WritableByOthers:
            return folder +
                   QStringLiteral(
                       "peut être modifié par d'autres utilisateurs (il ne doit l'être que par "
                       "son propriétaire)") +
                   Ending;
    }
    // An outcome outside those listed gives no refusal.
    return {};
}

QString NoSafeLockMessage(const QString& lockFile) {
    return Prefix +
           QStringLiteral(
               "le verrou « %1 » ne peut pas être pris en toute sûreté "
               "(il doit être un fichier ordinaire de l'utilisateur, que lui seul peut modifier)")
               .arg(lockFile) +
           Ending;
}

QString LockRefusal(const SingleInstanceGuard& guard, const QString& lockFile) {
    // A lock taken now and one already held both let the start go on; NotGuarded gets the
    // unsafe-lock text, and Failed gets the system's cause from guard.Error().
    switch (guard.State()) {
        case SingleInstanceGuard::Result::Acquired:
        case SingleInstanceGuard::Result::AlreadyHeld:
            return {};
        case SingleInstanceGuard::Result::NotGuarded:
            return NoSafeLockMessage(lockFile);
        case SingleInstanceGuard::Result::Failed:
            return Prefix +
                   QStringLiteral("le verrou « %1 » ne peut pas être créé ni pris (%2)")
                       .arg(lockFile, SystemErrorText(guard.Error())) +
                   Ending;
    }
    return {};
}

QString StoreRefusal(TDataModuleBDD& store) {
    // Init() runs here, so a store that passes is already set up when this returns empty. Only
    // Exception is caught; the message names the database file and the fault, and says the file is
    // left as it is.
    try {
        store.Init();
        return {};
    } catch (const Exception& failure) {
        return Prefix + QStringLiteral(
                            "le fichier de données « %1 » ne peut pas servir : %2. Il est laissé tel quel ; "
                            "le programme s'arrête.")
                            .arg(store.DatabaseFile(), StoreFaultText(failure));
    }
}
