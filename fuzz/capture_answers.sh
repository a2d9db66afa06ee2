#!/usr/bin/env bash
# Writes the seed corpus of the backend_answer fuzz target: real answers of quillmoor-backend on
# loopback to every call the game's client reads, successes and errors alike. Each file is one
# answer: "<call> <HTTP status>", a newline, then the body as sent.
#   fuzz/capture_answers.sh BACKEND_PROGRAM [OUT_FOLDER]   (default fuzz/corpus/backend_answer)
set -euo pipefail
backend="${1:?usage: fuzz/capture_answers.sh BACKEND_PROGRAM [OUT_FOLDER]}"
out="${2:-$(dirname "$0")/corpus/backend_answer}"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out"
printf 'capture-key\n' >"$work/key"
"$backend" --db "$work/b.db" --admin-key-file "$work/key" >"$work/address" 2>/dev/null &
pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
url="http://$(head -n 1 "$work/address")"

# call NAME PATH BODY [HEADER]: posts and keeps the answer as NAME.
call() {
  local name="$1" path="$2" body="$3" header="${4:-X-None: 0}"
  local status
  status="$(curl -s -o "$work/body" -w '%{http_code}' -H 'Content-Type: application/json' \
    -H "$header" --data-binary "$body" "$url$path")"
  { printf '%s %s\n' "$path" "$status"; cat "$work/body"; } >"$out/$name"
}
login() {
  curl -s -H 'Content-Type: application/json' --data-binary \
    "{\"CustomId\":\"$1\",\"CreateAccount\":true}" "$url/Client/LoginWithCustomID" |
    sed -nE 's/.*"SessionTicket":"([^"]+)".*/\1/p'
}

call login-new /Client/LoginWithCustomID \
  '{"CustomId":"capture-a","CreateAccount":true,"InfoRequestParameters":{"GetPlayerProfile":true,"ProfileConstraints":{"ShowDisplayName":true}}}'
a="$(login capture-a)"
b="$(login capture-b)"
call name-set /Client/UpdateUserTitleDisplayName '{"DisplayName":"Quill Rider"}' "X-Authorization: $a"
call name-taken /Client/UpdateUserTitleDisplayName '{"DisplayName":"Quill Rider"}' "X-Authorization: $b"
call name-short /Client/UpdateUserTitleDisplayName '{"DisplayName":"Q"}' "X-Authorization: $b"
call login-profile /Client/LoginWithCustomID \
  '{"CustomId":"capture-a","CreateAccount":false,"InfoRequestParameters":{"GetPlayerProfile":true,"ProfileConstraints":{"ShowDisplayName":true}}}'
call login-unknown /Client/LoginWithCustomID '{"CustomId":"capture-nobody","CreateAccount":false}'
call login-bad /Client/LoginWithCustomID '{"CustomId":7}'
call avatar /Client/UpdateAvatarUrl '{"ImageUrl":"E64D17,3BE617,1"}' "X-Authorization: $a"
call statistics /Client/UpdatePlayerStatistics \
  '{"Statistics":[{"StatisticName":"AllTimeLeaderboard","Value":1234},{"StatisticName":"DailyLeaderboard","Value":1234}]}' \
  "X-Authorization: $a"
curl -s -o /dev/null -H 'Content-Type: application/json' -H "X-Authorization: $b" --data-binary \
  '{"Statistics":[{"StatisticName":"AllTimeLeaderboard","Value":99}]}' "$url/Client/UpdatePlayerStatistics"
call statistics-unknown /Client/UpdatePlayerStatistics \
  '{"Statistics":[{"StatisticName":"Nope","Value":1}]}' "X-Authorization: $a"
call statistics-no-ticket /Client/UpdatePlayerStatistics '{"Statistics":[]}'
call board /Client/GetLeaderboard \
  '{"StatisticName":"AllTimeLeaderboard","StartPosition":0,"MaxResultsCount":10,"ProfileConstraints":{"ShowDisplayName":true,"ShowAvatarUrl":true}}' \
  "X-Authorization: $a"
call board-empty /Client/GetLeaderboard \
  '{"StatisticName":"WeeklyLeaderboard","StartPosition":0,"MaxResultsCount":10}' "X-Authorization: $a"
call board-bad-ticket /Client/GetLeaderboard \
  '{"StatisticName":"AllTimeLeaderboard","StartPosition":0}' "X-Authorization: not-a-ticket"
call around /Client/GetLeaderboardAroundPlayer \
  '{"StatisticName":"AllTimeLeaderboard","MaxResultsCount":1,"ProfileConstraints":{"ShowDisplayName":true,"ShowAvatarUrl":true}}' \
  "X-Authorization: $b"
call around-bad /Client/GetLeaderboardAroundPlayer '{"StatisticName":"AllTimeLeaderboard","MaxResultsCount":"x"}' \
  "X-Authorization: $b"
player="$(sed -nE 's/.*"PlayFabId":"([^"]+)".*/\1/p' "$out/login-new")"
curl -s -o /dev/null -H 'Content-Type: application/json' -H 'X-SecretKey: capture-key' --data-binary \
  "{\"Bans\":[{\"PlayFabId\":\"$player\",\"Reason\":\"capture\",\"DurationInHours\":1}]}" "$url/Admin/BanUsers"
call login-banned /Client/LoginWithCustomID '{"CustomId":"capture-a","CreateAccount":false}'
# An unknown call's answer (kept as a board's) and the answer to a body that is not JSON.
call not-found /Client/NoSuchCall '{}' "X-Authorization: $b"
sed -i '1s|^/Client/NoSuchCall|/Client/GetLeaderboard|' "$out/not-found"
call board-not-json /Client/GetLeaderboard '{"StatisticName":' "X-Authorization: $b"
ls "$out"
