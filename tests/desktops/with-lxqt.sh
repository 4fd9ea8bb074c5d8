#!/usr/bin/env bash
# Runs a command at the start of an LXQt session as Debian 12 installs it: `lxqt-panel` and
# `openbox` without their recommends, the session's bus and openbox (which a session starts
# before anything else) running, the panel not yet: the command starts it, as a session does
# after the programs it starts at login. The bus is on an abstract socket that the command runs
# on too, as the session's programs do. Nothing holds Print. See desktop_session.sh for the
# options and the rest of what the command sees; besides, it gets:
#   PICTAVAN_LXQT_PANEL_START [PLUGIN,...]  starts lxqt-panel with the panel Debian ships, or
#                             with only the plugins named; returns once the panel's window is
#                             on the screen (status 1 when it is not within 60 s)
#   PICTAVAN_LXQT_PANEL_STOP  ends the panel, so that the next start is a new one
#
#   with-lxqt.sh BUILD_FOLDER [--no-session] [--] COMMAND [ARG...]
source "$(dirname "$(realpath "$0")")/desktop_session.sh"
desktop=lxqt
desktop_packages="lxqt-panel openbox dbus"
# openbox runs its startup command once it manages windows: one mapped while it is still
# starting (its window-manager property is already set then) is never managed.
desktop_session="openbox --startup openbox-ready"
desktop_current=LXQt
# As LXQt's session start sets them, so that the panel finds the configuration it ships.
desktop_session_env="XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share XDG_DATA_DIRS=/usr/local/share:/usr/share"
desktop_bus=shared
desktop_holds_print=no
desktop_started='[[ -s $runtime/openbox-ready.log ]]'

# The panel as shipped: no configuration of the user's. With plugins named: a panel of those.
desktop_helpers() {
  stand_in openbox-ready openbox-ready.log
  write_session_program panel lxqt-panel \
    "DISPLAY=$display xdotool search --onlyvisible --classname lxqt-panel >/dev/null 2>&1" <<EOF
config=$root/home/user/.config/lxqt/panel.conf
rm -f "\$config"
if ((\$#)); then
  mkdir -p "\$(dirname "\$config")"
  printf '[General]\n__userfile__=true\n\npanels=panel1\n\n[panel1]\nplugins=%s\nposition=Bottom\n' "\$1" >"\$config"
  IFS=, read -ra plugins <<<"\$1"
  for plugin in "\${plugins[@]}"; do printf '\n[%s]\ntype=%s\n' "\$plugin" "\$plugin" >>"\$config"; done
  chown -R $uid:$uid "$root/home/user/.config"
fi
EOF
  command_env+=(PICTAVAN_LXQT_PANEL_START="$out/start-panel" PICTAVAN_LXQT_PANEL_STOP="$out/stop-panel")
}
desktop_rig "$@"
