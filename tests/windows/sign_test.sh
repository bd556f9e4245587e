#!/usr/bin/env bash
# The Windows packages signed with a certificate this test makes: every program, plug-in,
# the installer and the uninstaller it puts in place carry a signature that verifies
# against that certificate; without one, the build says it stays unsigned and nothing is
# signed. Leaves the unsigned packages in place again.
# Usage: tests/windows/sign_test.sh   (from the source folder; WINEPREFIX set by the caller)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packages=build-windows/packages
stage=$packages/stage
files=("$stage/veltrano.exe" "$stage/veltrano.com" "$stage/plugins/veltrano.vst3/Contents/x86_64-win/veltrano.vst3"
       "$stage/plugins/veltrano.clap" "$stage/plugins/veltrano.lv2/veltrano.dll"
       "$stage/plugins/veltrano-audio.vst3/Contents/x86_64-win/veltrano-audio.vst3" "$stage/plugins/veltrano-audio.clap"
       "$stage/plugins/veltrano.lv2/veltrano-audio.dll")
verify() {  # FILE: the signature verifies against the test's certificate
  osslsigncode verify -CAfile "$work/cert.pem" -in "$1" > "$work/verify.txt" 2>&1 ||
    { echo "sign_test: $1 does not verify:"; cat "$work/verify.txt"; exit 1; }
  grep -q "Signature verification: ok" "$work/verify.txt" ||
    { echo "sign_test: $1:"; cat "$work/verify.txt"; exit 1; }
}

# Unsigned: said, and no file has a signature.
rm -rf "$packages"
out=$(env -u VELTRANO_SIGN_CERT tools/package-windows.sh 2>&1)
grep -q "no certificate given" <<<"$out" || { echo "sign_test: an unsigned build did not say so"; echo "$out"; exit 1; }
for file in "${files[@]}" "$packages"/veltrano-*-setup.exe; do
  if osslsigncode verify -in "$file" >/dev/null 2>&1; then echo "sign_test: $file is signed"; exit 1; fi
done

# A code-signing certificate of the test's own, with a password.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Veltrano test signing" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" -passout pass:"test pass" >/dev/null 2>&1
rm -rf "$packages"
out=$(VELTRANO_SIGN_CERT="$work/cert.p12" VELTRANO_SIGN_PASSWORD="test pass" tools/package-windows.sh 2>&1)
installer=$(ls "$packages"/veltrano-*-windows-x64-setup.exe)
for file in "${files[@]}" "$installer"; do verify "$file"; done
# The zip holds the signed programs.
zip=$(realpath "$packages"/veltrano-*-windows-x64.zip)
python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])" "$zip" "$work/zip"
verify "$work/zip/veltrano.exe"
# The uninstaller as the installer puts it in place, under Wine.
wine "$installer" /S >/dev/null 2>&1 </dev/null
verify "$WINEPREFIX/drive_c/Program Files/Veltrano/uninstall.exe"
wine 'C:\Program Files\Veltrano\uninstall.exe' /S >/dev/null 2>&1 </dev/null
# A wrong password fails the build, loudly.
rm -rf "$packages"
if VELTRANO_SIGN_CERT="$work/cert.p12" VELTRANO_SIGN_PASSWORD="wrong" tools/package-windows.sh >/dev/null 2>&1; then
  echo "sign_test: a wrong password made packages"; exit 1
fi

rm -rf "$packages"
env -u VELTRANO_SIGN_CERT tools/package-windows.sh >/dev/null
echo "sign_test: ${#files[@]} files, the installer and its uninstaller signed and verified"
