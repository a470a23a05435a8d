#!/usr/bin/python3
"""The window program's processes once the advertisement page shows:
- on X11 and on Wayland, the program's process maps no Mesa or LLVM library,
  though Qt's OpenGL integrations would load them (the panel draws in
  software);
- the default browser that the link starts inherits none of the settings the
  program made for its web engine;
- run as an ordinary user, the renderer is sandboxed (seccomp filter, a user
  namespace of its own) and no unsandboxed zygote runs: the program passes
  Chromium --no-unsandboxed-zygote, which no Qt documentation promises.
Runs on an X display (xvfb-run); starts its own weston for Wayland.

usage: panel_process_test.py FORM1_HOST"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

import local_site

PAGE = "<html><body style='background:#ff8000'><p>広告</p></body></html>"

HOST = os.path.abspath(sys.argv[1])
OPENGL_LIBRARIES = ("libLLVM", "swrast_dri", "libGLX_mesa", "libEGL_mesa", "libgallium", "libgbm", "/dri/")
ENGINE_SETTINGS = ("QT_XCB_GL_INTEGRATION", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "MESA_SHADER_CACHE_DISABLE",
                   "QTWEBENGINE_CHROMIUM_FLAGS")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Host:
    """form1_host, driven through its commands. setpriv, when used, execs into
    it, so process.pid is the window program's own."""

    def __init__(self, root, environment, user=None, program=HOST):
        command = [program, root]
        if user is not None:
            command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", *command]
        self.process = subprocess.Popen(command, env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd="/")

    def ask(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().decode().strip()

    def wait_for_page(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            if self.ask("panel") == "panel shown":
                return True
            time.sleep(0.2)
        return False

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.write(b"close\n")
            self.process.stdin.flush()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
        return self.process.stderr.read().decode()


def family(pid):
    parent_of = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent_of[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            pass
    members, frontier = [pid], [pid]
    while frontier:
        frontier = [p for p, parent in parent_of.items() if parent in frontier]
        members += frontier
    return members


def depth(pid, ancestor):
    """How many parents up `ancestor` is."""
    levels = 0
    while pid != ancestor and pid > 1:
        with open(f"/proc/{pid}/stat") as stat:
            pid = int(stat.read().rsplit(")", 1)[1].split()[1])
        levels += 1
    return levels


def opengl_mapped(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return sorted({line.split()[-1] for line in maps if any(name in line for name in OPENGL_LIBRARIES)})


def base_environment(runtime):
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QUICK_BACKEND="software")
    for name in ENGINE_SETTINGS:
        environment.pop(name, None)
    return environment


def check_x11_and_browser(root, folder):
    """X11: no OpenGL libraries; the default browser gets the user's own environment."""
    browser_env = os.path.join(folder, "browser-environment")
    bin_folder = os.path.join(folder, "bin")
    os.mkdir(bin_folder)
    with open(os.path.join(bin_folder, "xdg-open"), "w") as script:
        script.write(f"#!/bin/sh\nenv > {browser_env}.part && mv {browser_env}.part {browser_env}\n")
    os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)
    environment = base_environment(folder)
    environment.update(PATH=bin_folder + ":" + environment["PATH"], FORM1_HOST_DEFAULT_BROWSER="1",
                       QT_QPA_PLATFORM="xcb", QTWEBENGINE_DISABLE_SANDBOX="1")
    host = Host(root, environment)
    try:
        check(host.wait_for_page(), "X11: the page never showed")
        check(opengl_mapped(host.process.pid) == [], f"X11: maps {opengl_mapped(host.process.pid)}")
        host.ask("state")  # the link's click is handled before this answers
        host.process.stdin.write(b"link\n")
        host.process.stdin.flush()
        deadline = time.monotonic() + 10
        while not os.path.exists(browser_env) and time.monotonic() < deadline:
            time.sleep(0.1)
        check(os.path.exists(browser_env), "the link started no default browser")
        if os.path.exists(browser_env):
            with open(browser_env) as inherited:
                names = {line.split("=", 1)[0] for line in inherited}
            leaked = sorted(names & set(ENGINE_SETTINGS))
            check(not leaked, f"the default browser inherited {leaked}")
            check("QTWEBENGINE_DISABLE_SANDBOX" in names, "the default browser lost the user's own setting")
    finally:
        err = host.close()
    check("Failed to load client buffer integration" not in err, f"X11: {err}")


def check_wayland(root, folder):
    runtime = tempfile.mkdtemp(dir=folder)
    os.chmod(runtime, 0o700)
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=yotsubane-panel-test",
                               "--idle-time=0"], env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 10
        while not os.path.exists(os.path.join(runtime, "yotsubane-panel-test")) and time.monotonic() < deadline:
            time.sleep(0.1)
        environment = base_environment(runtime)
        environment.update(WAYLAND_DISPLAY="yotsubane-panel-test", QT_QPA_PLATFORM="wayland",
                           QTWEBENGINE_DISABLE_SANDBOX="1")
        host = Host(root, environment)
        try:
            check(host.wait_for_page(), "Wayland: the page never showed")
            check(opengl_mapped(host.process.pid) == [], f"Wayland: maps {opengl_mapped(host.process.pid)}")
        finally:
            err = host.close()
        check("client buffer integration" not in err, f"Wayland: the refused integration was reported: {err}")
    finally:
        weston.terminate()
        weston.wait()


def copy_for_anyone(folder):
    """form1_host and the panel's module, laid out as in the build tree, in a
    folder the other user can reach: the checkout may be in one it cannot."""
    build = os.path.dirname(os.path.dirname(HOST))
    copy = tempfile.mkdtemp(dir=folder)
    os.chmod(copy, 0o755)
    shutil.copytree(os.path.join(build, "lib"), os.path.join(copy, "lib"))
    os.mkdir(os.path.join(copy, "tests"))
    program = shutil.copy2(HOST, os.path.join(copy, "tests"))
    for place, folders, files in os.walk(copy):
        for name in folders:
            os.chmod(os.path.join(place, name), 0o755)
    return program


def check_sandbox(root, folder):
    """As an ordinary user (nobody, when the test runs as root), offscreen."""
    user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None
    home = tempfile.mkdtemp(dir=folder)
    program = HOST
    if user is not None:
        os.chmod(folder, 0o755)
        shutil.chown(home, user.pw_uid, user.pw_gid)
        program = copy_for_anyone(folder)
    environment = base_environment(home)
    environment.update(HOME=home, QT_QPA_PLATFORM="offscreen")
    environment.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
    host = Host(root, environment, user, program)
    try:
        check(host.wait_for_page(), "as an ordinary user: the page never showed")
        members = family(host.process.pid)
        commands = {}
        for pid in members:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                commands[pid] = cmdline.read().replace(b"\0", b" ").decode()
        check(not any("--no-zygote-sandbox" in command for command in commands.values()),
              f"an unsandboxed zygote runs: {commands}")
        # The zygote's namespace sandbox starts an init of its own, which
        # starts the zygote, which forks the renderers: three levels down.
        browser_namespace = os.readlink(f"/proc/{host.process.pid}/ns/user")
        helpers = []
        for pid in members[1:]:
            with open(f"/proc/{pid}/status") as status:
                fields = dict(line.rstrip("\n").split(":\t", 1) for line in status if ":\t" in line)
            helpers.append({"pid": pid, "depth": depth(pid, host.process.pid),
                            "seccomp filter": fields.get("Seccomp") == "2",
                            "own user namespace": os.readlink(f"/proc/{pid}/ns/user") != browser_namespace})
        renderers = [helper for helper in helpers if helper["depth"] >= 3]
        check(renderers != [], f"no renderer: {commands}")
        check(all(helper["own user namespace"] for helper in helpers),
              f"a helper runs in the program's own user namespace, outside the sandbox: {helpers}")
        check(all(helper["seccomp filter"] for helper in renderers), f"a renderer has no seccomp filter: {helpers}")
    finally:
        host.close()


def main():
    server, root = local_site.serve(PAGE)
    with tempfile.TemporaryDirectory() as folder:
        check_x11_and_browser(root, folder)
        check_wayland(root, folder)
        check_sandbox(root, folder)
    server.shutdown()
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("no OpenGL libraries on X11 or Wayland; the default browser inherits nothing of the engine's; "
          "the renderer is sandboxed and no unsandboxed zygote runs")


if __name__ == "__main__":
    main()
