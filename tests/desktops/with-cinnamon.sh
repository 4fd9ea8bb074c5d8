#!/usr/bin/env bash
# Runs a command beside a Cinnamon 5.6 session as Debian 12 installs it (`cinnamon-core`
# without its recommends): muffin manages and composites the program's windows, and Cinnamon
# holds Print for its screenshot tool (a stand-in `gnome-screenshot`). See desktop_session.sh
# for the options and what the command sees.
#
#   with-cinnamon.sh BUILD_FOLDER [--no-session] [--] COMMAND [ARG...]
source "$(dirname "$(realpath "$0")")/desktop_session.sh"
desktop=cinnamon
desktop_packages="cinnamon-core dbus dbus-x11"
desktop_session=cinnamon-session
desktop_current=X-Cinnamon
desktop_tools=gnome-screenshot
desktop_settings="[org.cinnamon.desktop.background]
picture-options='none'
primary-color='#$background'
color-shading-type='solid'"
desktop_started="grep -q 'Cinnamon took .* to start' \"\$log\""
desktop_rig "$@"
