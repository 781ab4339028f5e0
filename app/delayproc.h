#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "forms/timerinterval.h"

// Deferred calls: run a target with a text parameter after a delay in seconds, once or
// repeatedly. Calls run on the main thread from its event loop (or from any nested loop, such as
// a modal dialog), never before the scheduling call has returned.

using DelayTarget = std::function<void(const QString&)>;

// One pending call, owned by the manager while it waits.
struct TDelayProc {
    int TimerID = 0;           // the running timer of this call; 0 when none runs
    int CallKind = 0;          // 1 = Method on Target, 2 = Proc
    QPointer<QObject> Target;  // guards Method: a destroyed target is never called
    DelayTarget Method;
    DelayTarget Proc;
    QString Param;      // passed on every run
    bool Loop = false;  // false: run once
    int Times = 0;      // runs still allowed; decreased before every run
    double Delay = 0;   // seconds before the first run and between runs
};

// The one manager of pending calls. Each call runs on a timer of this object; the timer is
// stopped while the call's target runs and restarted only after it returns, so the interval is
// measured from the end of one run, and a nested event loop inside the target cannot run the
// same call again.
class TDelayProcManager : public QObject {
    Q_OBJECT
public:
    TDelayProcManager();
    ~TDelayProcManager() override;

    // Starts the call's timer and lists it; on refusal says so and drops the call.
    bool StartDelayTimer(std::unique_ptr<TDelayProc> proc);

    // Calls waiting for their timer (a call whose target is running is not counted).
    int pendingCount() const { return static_cast<int>(List.size()); }
    bool isActive() const { return Active; }

protected:
    void timerEvent(QTimerEvent* event) override;

    // The platform timer, in its own functions so a test can make it refuse (return 0).
    virtual int startSystemTimer(int intervalMs);
    virtual void killSystemTimer(int id);

private:
    void DelayTimerProc(int timerId);
    // Unit end: stops every timer and drops every pending call; nothing runs afterwards.
    void Shutdown();

    std::vector<std::unique_ptr<TDelayProc>> List;  // in the order their timers were started
    bool Active = true;
    int dispatching_ = 0;  // depth of targets running right now

    friend void FreeDelayManager();
};

extern TDelayProcManager* DelayProcManager;

// Unit start (a second start does nothing) and unit end (pending calls are dropped unrun).
void CreateDelayManager();
void FreeDelayManager();

// Schedules method(param) on target. False when the call could not be scheduled (no manager,
// a refused timer, no target or no method); the refusal is shown to the user where it
// comes from the timer.
bool DelayCallMethod(const QString& param, double seconds, bool loop, int times, QObject* target,
                     DelayTarget method);
// Schedules proc(param).
bool DelayCallProc(DelayTarget proc, const QString& param, double seconds, bool loop, int times);
