/*
 * Starts a private Xvfb server and lets a test look at it and act on it. The constructor spawns
 * the server and reads the display number it reports through a pipe; the name built from that
 * number is what the other methods connect with. Capture, FindWindow, WindowArea and RequestClose
 * each open and close their own Xlib connection, while Xdotool runs a child process and waits for
 * it. The destructor ends the server and reaps it.
 */
#include "tests/support/xvfb/XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

extern char** environ;

namespace QmTest
{
namespace XvfbDisplayLocal
{
// Spawns the program with the arguments and the environment; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const posix_spawn_file_actions_t* actions)
{
    // posix_spawnp takes writable char pointers, so the strings are copied. The pointers stay
    // valid because neither copy is resized afterwards.
    std::vector<std::string> argv = arguments;
    std::vector<char*> argvPointers;
    for (std::string& a : argv)
        argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envPointers;
    for (std::string& e : env)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);
    pid_t pid = -1;
    // The program is looked up on the search path. Failure comes back as a non-zero return value,
    // which is turned into -1 here.
    if (::posix_spawnp(&pid, argvPointers[0], actions, nullptr, argvPointers.data(), envPointers.data()) != 0)
        return -1;
    return pid;
}

std::vector<std::string> EnvironmentWithDisplay(const std::string& display)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        // An inherited DISPLAY is left out so that the entry added below is the only one the child
        // sees. The eight characters compared include the equals sign, so longer names that begin
        // with DISPLAY are kept.
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

// Owns one Xlib connection for a scope, so every early return closes it. The display is null when
// the connection failed, which callers check before using it.
struct Connection
{
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
    Display* display;
};
}

using namespace XvfbDisplayLocal;

size_t ScreenPicture::ColoursIn(int32_t left, int32_t top, int32_t right, int32_t bottom, size_t enough) const
{
    std::set<uint32_t> colours;
    // The rectangle is clipped to the picture, with right and bottom exclusive: left -5 and right
    // 3 read columns 0 to 2. A rectangle wholly outside gives 0.
    for (int32_t y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int32_t x = std::max(left, 0); x < std::min(right, width); ++x)
        {
            colours.insert(At(x, y));
            if (colours.size() >= enough)
                return colours.size();
        }
    return colours.size();
}

XvfbDisplay::XvfbDisplay(int32_t width, int32_t height)
{
    if (!HasProgram("Xvfb"))
    {
        m_problem = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0)
    {
        m_problem = "no pipe";
        return;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child needs only the write end of the pipe, which stays open in it because the server is
    // told to write there.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The server's own output is of no use to the test.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // Descriptors keep their numbers in the child, so the write end can be passed as text:
    // descriptor 6 becomes "-displayfd 6".
    m_server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                      "-noreset"},
                     env, &actions);
    // The parent's write end is closed next. Otherwise a server that exits early would leave the
    // pipe open, and the read below would see no end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (m_server < 0)
    {
        ::close(fds[0]);
        m_problem = "Xvfb did not start";
        return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    // The 30 seconds limit the wait for each byte, not for the whole number. A reply of "99" and a
    // newline takes three reads and gives the name ":99"; a closed pipe also wakes poll, and the
    // read then ends the loop.
    pollfd ready{fds[0], POLLIN, 0};
    while (::poll(&ready, 1, 30000) == 1)
    {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    // The name stays empty here, so Started() answers false, but m_server is set and the
    // destructor still ends the process.
    if (number.empty())
    {
        m_problem = "Xvfb gave no display number";
        return;
    }
    m_name = ":" + number;
}

XvfbDisplay::~XvfbDisplay()
{
    // Without a server m_server is -1, and kill with -1 would signal every process the user may
    // signal.
    if (m_server <= 0)
        return;
    ::kill(m_server, SIGTERM);
    // Waiting reaps the child, so no zombie is left and the server has ended when the destructor
    // returns.
    int status = 0;
    ::waitpid(m_server, &status, 0);
}

bool XvfbDisplay::HasProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/a:/b" the first pass looks in "/a" and moves start to 3; the second finds no colon,
    // looks in "/b" and stops. Empty entries are skipped.
    while (start <= folders.size())
    {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool XvfbDisplay::Capture(ScreenPicture& picture) const
{
    Connection connection(m_name);
    if (!connection.display)
        return false;
    Display* display = connection.display;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
        return false;
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    // The picture is first written here, so a failed capture leaves the caller's old one as it
    // was.
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    // XGetPixel deals with the image's byte order and row padding; the mask clears everything
    // above the 24 colour bits.
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return true;
}

unsigned long XvfbDisplay::FindWindow(const std::string& title) const
{
    Connection connection(m_name);
    if (!connection.display)
        return 0;
    Display* display = connection.display;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only direct children of the root window are listed, so a window nested inside another is not
    // found.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name)
        {
            // The name must match exactly. The first match ends the loop, and each name fetched is
            // freed whether it matched or not.
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

bool XvfbDisplay::WindowArea(unsigned long window, int32_t& left, int32_t& top, int32_t& width, int32_t& height) const
{
    Connection connection(m_name);
    if (!connection.display)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection.display, window, &attributes))
        return false;
    Window child = 0;
    int x = 0;
    int y = 0;
    // A window's own position is relative to its parent, so its corner (0, 0) is translated to the
    // root window to get screen coordinates. The outputs are set only once this has succeeded.
    if (!XTranslateCoordinates(connection.display, window, DefaultRootWindow(connection.display), 0, 0, &x, &y, &child))
        return false;
    left = x;
    top = y;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool XvfbDisplay::RequestClose(unsigned long window) const
{
    Connection connection(m_name);
    if (!connection.display)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. The result
    // tells that it was sent, not that the window closed.
    const bool sent = XSendEvent(connection.display, window, False, NoEventMask, &event) != 0;
    // Waits until the server has handled the event before the connection closes.
    XSync(connection.display, False);
    return sent;
}

std::vector<std::string> XvfbDisplay::ClientSettings() const
{
    return {"DISPLAY=" + m_name, std::string(kSessionBus) + "=" + kNoSessionBus};
}

int XvfbDisplay::Xdotool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(argv, EnvironmentWithDisplay(m_name), nullptr);
    if (pid < 0)
        return -1;
    int status = 0;
    // An exit status counts only after a normal exit; a child ended by a signal gives -1.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
}
