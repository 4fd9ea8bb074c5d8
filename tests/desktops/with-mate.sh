#!/usr/bin/env bash
# Runs a command beside a MATE 1.26 session as Debian 12 installs its core without recommends:
# mate-session, marco managing the program's windows and holding Print for the desktop's
# screenshot tool (a stand-in `mate-screenshot`), and mate-settings-daemon. The session asks
# only for its window manager (no panel, file manager or dock is installed). See
# desktop_session.sh for the options and what the command sees.
#
#   with-mate.sh BUILD_FOLDER [--no-session] [--] COMMAND [ARG...]
source "$(dirname "$(realpath "$0")")/desktop_session.sh"
desktop=mate
desktop_packages="mate-session-manager marco mate-settings-daemon dbus dbus-x11 libglib2.0-bin dconf-service dconf-gsettings-backend"
desktop_session=mate-session
desktop_current=MATE
desktop_tools=mate-screenshot
desktop_settings="[org.mate.session]
required-components-list=['windowmanager']

[org.mate.background]
picture-filename=''
primary-color='#$background'
color-shading-type='solid'"
# Started once the settings daemon runs (and marco holds Print).
desktop_started='pgrep -u "$uid" -x mate-settings-d >/dev/null'
desktop_rig "$@"
