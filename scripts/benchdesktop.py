"""The private desktop the benchmark scripts start: Xvfb, openbox, a private
D-Bus with gnome-keyring, PulseAudio with null sinks and the seeded stand-in,
with the app's session stored where it looks for it."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def need_qml(qml, script):
    """The `qml` tool the bare window runs in: Debian's qml-qt6, installed
    with the project's packages when it is missing."""
    if os.access(qml, os.X_OK):
        return
    print(f"{script}: {qml} is missing; installing the project's packages (qml-qt6 among them)", flush=True)
    subprocess.run(["bash", "-c", 'source "$1/scripts/common.sh" && velto_install_packages', "bash", ROOT])
    if not os.access(qml, os.X_OK):
        sys.exit(f"{script}: {qml} is missing: install Debian's qml-qt6 (apt-get install qml-qt6)")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class NotUp(Exception):
    pass


def wait_until(condition, what, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    raise NotUp(what)


class Desktop:
    """The private desktop; everything it starts ends with it."""

    def __init__(self, display, build):
        self.dir = tempfile.mkdtemp(prefix="velto-bench.")
        os.chmod(self.dir, 0o700)
        self.procs = []
        self.env = dict(os.environ)
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        self.env.update(
            DISPLAY=f":{display}", XDG_RUNTIME_DIR=self.dir, HOME=home,
            XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
            XDG_STATE_HOME=f"{home}/.local/state", XDG_CACHE_HOME=f"{home}/.cache")
        for key in ("QT_QPA_PLATFORM", "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "WAYLAND_DISPLAY"):
            self.env.pop(key, None)
        self.build = build
        self.display = display

    def start(self, args, stdin=None, **kw):
        log = open(os.path.join(self.dir, os.path.basename(args[0]) + ".log"), "ab")
        proc = subprocess.Popen(args, env=self.env, stdout=log, stderr=log,
                                stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL, **kw)
        if stdin is not None:
            proc.stdin.write(stdin)
            proc.stdin.close()
        self.procs.append(proc)
        return proc

    def up(self):
        socket_path = f"/tmp/.X11-unix/X{self.display}"
        if os.path.exists(socket_path):
            sys.exit(f"{os.path.basename(sys.argv[0])}: display :{self.display} is taken (--display picks another)")
        self.start(["Xvfb", f":{self.display}", "-screen", "0", "1600x1000x24", "-noreset", "-nolisten", "tcp"])
        wait_until(lambda: os.path.exists(socket_path), "Xvfb")

        conf = os.path.join(self.dir, "bus.conf")
        with open(conf, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" '
                    '"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">'
                    f"<busconfig><type>session</type><listen>unix:dir={self.dir}</listen>"
                    '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>'
                    '<allow own="*"/></policy>'
                    "</busconfig>")
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={conf}", "--nofork", "--print-address=1"],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.procs.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()

        self.start(["openbox"])
        self.start(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--foreground"], stdin=b"bench")

        pulse = os.path.join(self.dir, "pulse.sock")
        self.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                    "-L", "module-null-sink sink_name=speaker", "-L", "module-null-sink sink_name=mic",
                    "-L", f"module-native-protocol-unix auth-anonymous=1 socket={pulse}"])
        self.env["PULSE_SERVER"] = f"unix:{pulse}"
        wait_until(lambda: subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0,
                   "PulseAudio")

        port, speech = free_port(), free_port()
        self.start([f"{self.build}/tools/standin/velto-standin", "--port", str(port), "--speech-port", str(speech),
                    "--seed", "--ephemeral", "--token", "standin_first_frame"])

        def listening():
            try:
                socket.create_connection(("127.0.0.1", port), 0.2).close()
                return True
            except OSError:
                return False

        wait_until(listening, "the stand-in")
        self.env.update(VELTO_API_URL=f"http://127.0.0.1:{port}", VELTO_WEB_URL=f"http://127.0.0.1:{port}",
                        VELTO_SPEECH_URL=f"ws://127.0.0.1:{speech}", BROWSER="true")

    def sign_in(self):
        """A session the stand-in accepts for its first seeded user, where the
        app keeps it, and the first-run flow marked done."""
        helper = (
            "import gi\n"
            "gi.require_version('Secret', '1')\n"
            "from gi.repository import Secret\n"
            "T = Secret.SchemaAttributeType.STRING\n"
            "schema = Secret.Schema.new('app.velto.Velto.session', Secret.SchemaFlags.NONE,"
            " {'service': T, 'account': T})\n"
            "Secret.password_store_sync(schema, {'service': 'app.velto.Velto.session', 'account': 'token'},"
            " Secret.COLLECTION_DEFAULT, 'Velto session', 'standin_first_frame', None)\n")
        wait_until(lambda: subprocess.run(["/usr/bin/python3", "-c", helper], env=self.env,
                                          capture_output=True).returncode == 0, "the keyring")
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "Velto")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            f.write('{\n    "onboardingDone": {"bool": true}\n}\n')

    def down(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)
