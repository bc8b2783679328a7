#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace partanex {

class Catalogue;
struct Windows;

// The installed program's own touches: its version, its icon, and the name of
// its desktop entry (which lets a desktop match the window to the entry).
void setUpProgram();

// The program from its start to the event loop and after it. With no
// catalogue at all it asks what to start with (FirstStartDialog) and has the
// catalogue created; then it opens the catalogue, creates the eleven windows
// and shows the main window where it was the last time. Any other failure is
// shown in the error box and ends the program as before.
class Program final
{
public:
    // `settings` keeps the main window's place between runs.
    explicit Program(std::unique_ptr<QSettings> settings);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Whether neither the alias file nor the default catalogue file exists.
    static bool isFirstStart();

    // Nothing when the windows are up and the event loop should run;
    // otherwise the exit code. `unattended` (a check after installing)
    // never asks: a missing catalogue is an error.
    std::optional<int> start(bool unattended = false);
    // After the event loop: the main window's place, for the next run.
    void finish();

    Windows *windows() const { return m_windows.get(); }

private:
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<Windows> m_windows;
};

} // namespace partanex
