#!/bin/sh
# scripts/wine under Wine 10: it runs the root's Wine, none of its mounts reaches the host's
# mount table, and without the capability to make a private mount namespace it fails, naming
# that step, instead of running anything.
# usage: wine10_isolation.sh SCRIPTS_WINE ROOT
wine=$1 root=$2
failed=0
check() { # OK WHAT
  if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failed=1; fi
}
version=$(WINE_VERSION=10 "$wine" --version 2>&1)
case "$version" in wine-10.*) ok=0 ;; *) ok=1 ;; esac
check $ok "WINE_VERSION=10 runs the root's Wine ($version)"
mounted=$(awk -v root="$root" 'index($5, root) == 1' /proc/self/mountinfo)
[ -z "$mounted" ]
check $? "nothing under $root is mounted on the host ($mounted)"
out=$(WINE_VERSION=10 setpriv --bounding-set=-sys_admin --inh-caps=-sys_admin \
  "$wine" --version 2>&1)
status=$?
case "$status:$out" in
  0:*) ok=1 ;;
  *"making a private mount namespace"*failed*) ok=0 ;;
  *) ok=1 ;;
esac
check $ok "without CAP_SYS_ADMIN it fails naming the step ($status: $out)"
exit $failed
