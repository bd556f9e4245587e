#!/usr/bin/env bash
# Signs Windows programs and DLLs in place with Authenticode (Debian's osslsigncode) when a
# certificate is given, else leaves them unsigned and says so.
#   VELTRANO_SIGN_CERT      the certificate with its private key, a PKCS#12 file (.pfx/.p12)
#   VELTRANO_SIGN_PASSWORD  its password (read from the environment into a file only this
#                           user can read, never put on a command line)
#   VELTRANO_SIGN_TIMESTAMP a time-stamping service's address (optional: without one the
#                           signatures stop verifying once the certificate expires)
# Usage: tools/sign-windows.sh FILE...
set -euo pipefail
(($#)) || { echo "usage: $0 FILE..." >&2; exit 2; }
if [[ -z "${VELTRANO_SIGN_CERT:-}" ]]; then
  echo "sign-windows: no certificate given (VELTRANO_SIGN_CERT): $# file(s) left unsigned"
  exit 0
fi
[[ -r "$VELTRANO_SIGN_CERT" ]] || { echo "sign-windows: cannot read the certificate $VELTRANO_SIGN_CERT" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign-windows: osslsigncode is needed (apt-get install osslsigncode)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
(umask 077 && printf '%s' "${VELTRANO_SIGN_PASSWORD:-}" > "$work/password")
timestamp=()
[[ -n "${VELTRANO_SIGN_TIMESTAMP:-}" ]] && timestamp=(-ts "$VELTRANO_SIGN_TIMESTAMP")
for file in "$@"; do
  osslsigncode sign -pkcs12 "$VELTRANO_SIGN_CERT" -readpass "$work/password" -h sha256 \
    -n "Veltrano" -i "https://veltrano.app" "${timestamp[@]}" -in "$file" -out "$work/signed" >/dev/null
  # In place, keeping the file's mode.
  cat "$work/signed" > "$file"
  rm -f "$work/signed"
  echo "sign-windows: signed $(basename "$file")"
done
