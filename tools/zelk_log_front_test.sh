#!/bin/sh
# Reads the log that the front session and the asynchronous round wrote with the assembled
# front machine's zelk-log (under wine for the Windows build): the summary counts the requests
# of both, and no more, and the accounts that the log holds are shown masked only.
set -eu
front=$1
shift  # the rest: how to run an executable (empty, or wine)
cd "$front"
exe=./zelk-log
[ -f zelk-log.exe ] && exe=./zelk-log.exe

summary=$("$@" $exe --summary frontlogs | tr -d '\r')
for want in "front function 200: 1 request, 1 answered" \
            "front function 302: 2 requests, 2 answered" \
            "front function 304: 1 request, 1 answered" \
            "front function 401: 2 requests, 2 answered" \
            "front function 403: 3 requests, 3 answered" \
            "front function 716: 1 request, 1 answered"; do
  case "$summary" in
    *"$want"*) ;;
    *) printf 'summary lacks "%s":\n%s\n' "$want" "$summary"; exit 1 ;;
  esac
done
# The round's two threads interleave their submissions' lines: each pairs with its own login.
case "$summary" in
  *"front function not in the log"*)
    printf 'the summary counts submissions that never were:\n%s\n' "$summary"; exit 1 ;;
esac

all=$("$@" $exe frontlogs | tr -d '\r')
for account in 100001 8800001 A100000001; do
  grep -q -- "$account" frontlogs/*.log || { echo "the session's log lacks $account"; exit 1; }
  if printf '%s\n' "$all" | grep -q -- "$account"; then
    echo "zelk-log shows the account $account in the clear"
    exit 1
  fi
done

order=$("$@" $exe --function 302 --account 100001 frontlogs | tr -d '\r')
case "$order" in
  *"[UniEntry]FuncNO:302"*"FID_KHH(605_3):8*****1"*"FID_GDH(8501_3):A1******01"*) ;;
  *) printf 'the order request of account 100001 is not shown:\n%s\n' "$order"; exit 1 ;;
esac
echo "zelk-log read the session's log"
