#!/usr/bin/env bash
# Runs a command inside a small qemu VM that has the real ALSA sequencer (the machines
# this runs on have no sound modules): Debian's own kernel, the host's / shared read-only
# under a throw-away overlay (what is written inside, /tmp too, goes with the VM), and
# snd-seq, snd-seq-dummy and snd-virmidi loaded. Prints the command's standard output and
# error and exits with its code; 125 when the VM did not run the command, 77 when this
# machine cannot start one (no qemu, no kernel image, or an unreadable one).
# Usage: tools/alsa-vm.sh COMMAND [ARG...]   (run in the current folder, as root inside)
# VELTRANO_VM_TIMEOUT (seconds, default 1800) bounds the whole run; VELTRANO_VM_CPUS the
# VM's processors (default: up to 4 of this machine's).
set -euo pipefail
(($#)) || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }

qemu=$(command -v qemu-system-x86_64 || true)
busybox=$(command -v busybox || echo /bin/busybox)
[[ -n "$qemu" && -x "$busybox" ]] || { echo "alsa-vm: qemu-system-x86 and busybox-static are needed" >&2; exit 77; }

# The newest installed kernel with the sequencer modules and its image.
kver=""
for dir in /lib/modules/*; do
  version=${dir##*/}
  [[ -f "$dir/kernel/sound/core/seq/snd-seq.ko" && -r "/boot/vmlinuz-$version" ]] || continue
  if [[ -z "$kver" ]] || dpkg --compare-versions "$version" gt "$kver"; then kver=$version; fi
done
[[ -n "$kver" ]] || { echo "alsa-vm: no readable /boot/vmlinuz-* with sound modules (linux-image-amd64, as root)" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/initramfs/bin" "$work/initramfs/lib" "$work/out"

# The initramfs: busybox, the modules for the 9p root and the overlay, and /init.
cp "$busybox" "$work/initramfs/bin/busybox"
for applet in sh mount mkdir insmod switch_root; do ln -s busybox "$work/initramfs/bin/$applet"; done
loads=()
for module in virtio_pci 9pnet_virtio 9p overlay; do
  while read -r verb path _; do
    [[ "$verb" == insmod ]] || continue
    name=$(basename "$path")
    [[ " ${loads[*]-} " == *" /lib/$name "* ]] && continue
    cp "$path" "$work/initramfs/lib/$name"
    loads+=("/lib/$name")
  done < <(modprobe -S "$kver" --show-depends "$module")
done
{
  echo '#!/bin/sh'
  echo 'mkdir -p /proc /sys /dev /lower /upper /newroot'
  echo 'mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev'
  for load in "${loads[@]}"; do echo "insmod $load"; done
  echo 'mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 hostroot /lower'
  echo 'mount -t tmpfs -o size=60% tmpfs /upper; mkdir -p /upper/data /upper/work'
  echo 'mount -t overlay -o lowerdir=/lower,upperdir=/upper/data,workdir=/upper/work overlay /newroot'
  echo 'mkdir -p /newroot/veltrano-vm'
  echo 'mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 out /newroot/veltrano-vm'
  echo 'mount --move /proc /newroot/proc; mount --move /sys /newroot/sys; mount --move /dev /newroot/dev'
  # switch_root starts its program with dash otherwise.
  echo 'exec switch_root /newroot /bin/bash /veltrano-vm/inside.sh'
} > "$work/initramfs/init"
chmod +x "$work/initramfs/init"
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet) > "$work/initrd.img"

# The command, run in this folder.
printf '%q ' "$@" > "$work/out/command"
cat > "$work/out/inside.sh" <<EOF
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
echo "alsa-vm: inside" > /dev/console
modprobe snd-seq && modprobe snd-seq-dummy && modprobe snd-virmidi
if cd $(printf '%q' "$PWD"); then
  bash /veltrano-vm/command > /veltrano-vm/stdout 2> /veltrano-vm/stderr
  echo \$? > /veltrano-vm/rc
else
  echo "alsa-vm: the folder $(printf '%q' "$PWD") is not there inside the VM" > /veltrano-vm/stderr
  echo 125 > /veltrano-vm/rc
fi
sync
echo o > /proc/sysrq-trigger
EOF

cpus=${VELTRANO_VM_CPUS:-$(($(nproc) < 4 ? $(nproc) : 4))}
# /dev/kvm here is a nested one whose guests hang at boot: the VM runs on TCG.
timeout "${VELTRANO_VM_TIMEOUT:-1800}" "$qemu" -machine q35 -accel tcg -cpu max -smp "$cpus" -m 3072 \
  -nographic -monitor none -serial "file:$work/serial.log" -nic none -no-reboot \
  -kernel "/boot/vmlinuz-$kver" -initrd "$work/initrd.img" -append "console=ttyS0 quiet loglevel=3 panic=-1" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$work/out,mount_tag=out,security_model=none,multidevs=remap" </dev/null || true

[[ -f "$work/out/stdout" ]] && cat "$work/out/stdout"
[[ -f "$work/out/stderr" ]] && cat "$work/out/stderr" >&2
if [[ ! -s "$work/out/rc" ]]; then
  echo "alsa-vm: the command did not finish inside the VM; its console said:" >&2
  tail -n 40 "$work/serial.log" >&2 || true
  exit 125
fi
exit "$(cat "$work/out/rc")"
