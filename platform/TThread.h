#pragma once

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>

// A worker thread whose end is reported on the main thread.
//
// The owner makes the object on the main thread, sets the end handler and the self-deletion,
// then calls Start(); nothing runs before that. Execute() runs on a new, detached thread.
// When it has returned or raised, the end handler runs on the thread of the handler's
// context object (the main thread) and afterwards, when FreeOnTerminate is set, the object
// deletes itself. Nobody ever waits for the worker, and a worker that is still running when
// the process ends simply ends with it.
//
// Execute() must touch nothing but the object's own fields: the end handler is the only
// road from the worker's results to the main thread.
class TThread {
public:
    using TNotifyEvent = std::function<void(TThread* sender)>;

    // A thread made with createSuspended false starts at the next turn of the creating
    // thread's event loop, so that its creator can still set the end handler and the
    // self-deletion; the starters of the notifier make them suspended and call Start().
    explicit TThread(bool createSuspended);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // The handler runs only while the context object lives; the self-deletion happens anyway.
    void SetOnTerminate(QObject* context, TNotifyEvent handler);
    void SetFreeOnTerminate(bool value) { freeOnTerminate = value; }
    // Starts the worker. Raises when the thread was already started.
    void Start();
    bool Started() const { return started; }

    // How many workers have been started and have not yet finished their run. A program
    // that ends while some still run must not tear down what they may use (see NotifierMain).
    static int RunningCount();

    // What escaped Execute(), or null. Kept, as nobody else would see it.
    std::exception_ptr FatalException() const { return fatalException; }

protected:
    virtual void Execute() = 0;
    // Names the calling thread for debuggers (at most 15 bytes are kept).
    static void NameThread(const char* name);

private:
    void Run();
    void Terminate();

    // Lives on the creating thread; the worker posts the end of the run to it.
    std::unique_ptr<QObject> mainThreadReceiver;
    QPointer<QObject> handlerContext;
    TNotifyEvent onTerminate;
    bool freeOnTerminate = false;
    bool started = false;
    std::exception_ptr fatalException;
};
