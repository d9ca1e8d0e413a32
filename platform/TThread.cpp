#include "TThread.h"

#include "Exception.h"

#include <pthread.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> runningWorkers{0};

}  // namespace

TThread::TThread(bool createSuspended) : mainThreadReceiver(std::make_unique<QObject>()) {
    if (!createSuspended) {
        QMetaObject::invokeMethod(
            mainThreadReceiver.get(), [this] { Start(); }, Qt::QueuedConnection);
    }
}

TThread::~TThread() = default;

void TThread::SetOnTerminate(QObject* context, TNotifyEvent handler) {
    handlerContext = context;
    onTerminate = std::move(handler);
}

void TThread::Start() {
    if (started) {
        throw Exception(QStringLiteral("Le thread est déjà démarré"));
    }
    started = true;
    ++runningWorkers;
    std::thread([this] {
        Run();
        --runningWorkers;
    }).detach();
}

int TThread::RunningCount() {
    return runningWorkers.load();
}

void TThread::NameThread(const char* name) {
    char shortName[16] = {};
    for (int index = 0; index < 15 && name[index] != '\0'; ++index) {
        shortName[index] = name[index];
    }
    pthread_setname_np(pthread_self(), shortName);
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        fatalException = std::current_exception();
    }
    // The queued call publishes every write of the run to the main thread. After this line
    // the worker touches the object no more: the main thread may delete it at any time.
    QMetaObject::invokeMethod(
        mainThreadReceiver.get(), [this] { Terminate(); }, Qt::QueuedConnection);
}

void TThread::Terminate() {
    // Deletes the object even when the handler raises; the exception goes on to the caller.
    // This runs inside an event of mainThreadReceiver, so that object is handed to the event
    // loop for deletion instead of being deleted under its own event.
    struct SelfDeletion {
        TThread* thread;
        ~SelfDeletion() {
            if (thread->freeOnTerminate) {
                thread->mainThreadReceiver.release()->deleteLater();
                delete thread;
            }
        }
    } selfDeletion{this};
    if (onTerminate && handlerContext) {
        onTerminate(this);
    }
}
