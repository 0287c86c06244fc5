#pragma once

#include "ripstation/job.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class SSPanel;

// The encoding window, "Encoding Songs. . .": where a job runs. Its first
// activation starts the job over the tracks it was given; three stage
// indicators show what runs; Encode goes on after the edit pause. The main
// window is its parent: minimized, the window takes it along.
// Every close sweeps the temporary WAV files. While a console run is in
// progress a close request only stops the job: the window closes when the
// run has ended, so no second job can start while CDDA or L3ENC still
// writes into the temporary folder.
class FrmEncoding : public QDialog
{
    Q_OBJECT

public:
    // A job over `tracks` (CD track numbers), with the edit pause between
    // ripping and encoding when `pauseForEdit` is set.
    FrmEncoding(const QList<int> &tracks, bool pauseForEdit, QWidget *mainWindow);

    const Job &job() const { return m_job; }

    // Every way of closing the window ends here: the close box, Escape, the
    // end of the job. Runs the exit routine, or, while a console run is in
    // progress, stops the job and leaves the window open until it has ended.
    void done(int result) override;

signals:
    // The job launched this command line.
    void commandLineShown(const QString &commandLine);

protected:
    void changeEvent(QEvent *event) override;

private:
    void createControls();
    void startJob();
    void encodeClicked();
    void showStage(Job::Stage stage);
    void jobEnded(const QString &message);
    void exitRoutine();
    void takeMainWindowAlong(Qt::WindowStates state);
    void showMessage(const QString &text);

    QWidget *m_mainWindow;
    bool m_pauseForEdit;
    QLabel *m_instructions = nullptr;
    QPushButton *m_encodeButton = nullptr;
    std::array<SSPanel *, 3> m_indicators{};
    Job m_job;
    bool m_activated = false;
};
