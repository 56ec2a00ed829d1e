#!/usr/bin/env bash
# Starts the CUPS server when it is not running and adds the PDF queue "BillPDF" (cups-pdf), which
# the printing tests print to, and two more PDF queues for the tests of refused and waiting jobs:
# "BillPDFRefusing" rejects every job, "BillPDFPaused" takes jobs and keeps them waiting. Needs root.
set -euo pipefail

if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "start-cups: the CUPS server is not running and starting it needs root" >&2
    exit 1
  fi
  mkdir -p /run/cups
  /usr/sbin/cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.2
  done
fi

if ! lpstat -p BillPDF >/dev/null 2>&1; then
  ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
  lpadmin -p BillPDF -v cups-pdf:/ -m "$ppd" -E
fi
cupsenable BillPDF 2>/dev/null || true
cupsaccept BillPDF 2>/dev/null || true

for queue in BillPDFRefusing BillPDFPaused; do
  lpstat -p "$queue" >/dev/null 2>&1 || lpadmin -p "$queue" -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E
done
cupsenable BillPDFRefusing
cupsreject -r "测试队列：拒绝一切任务" BillPDFRefusing
cupsaccept BillPDFPaused
cupsdisable -r "测试队列：已暂停" BillPDFPaused
lpadmin -d BillPDF
lpstat -p BillPDF
