#!/usr/bin/env python3
"""The figures of the ssh load test (tests/ssh/load_test.py --json) as a Markdown table.

Usage: ssh_table.py FILE.json
"""

import json
import sys


def spread(figure, unit, digits=1):
    if not figure:
        return "-"
    f = "%%.%df %s" % (digits, unit)
    return "mean %s, p50 %s, p99 %s, max %s" % tuple(f % figure[k] for k in ("mean", "p50", "p99", "max"))


def main():
    with open(sys.argv[1]) as f:
        report = json.load(f)
    fig = report["figures"]
    if not fig:
        print("The ssh load test gave no figures: " + "; ".join(report["failures"]))
        return
    load = fig["load_average_before_after"]
    rows = [
        ("applicants at once (under one handle / hung up mid-form)",
         "%d (%d / %d)" % (fig["applicants"], fig["sharing_one_handle"], fig["hung_up"]), ""),
        ("applications completed / whole in the inbox, byte for byte", "%d / %d" % (
            fig["records_expected"], fig["records_in_inbox_whole"]), "all"),
        ("files torn, interleaved or unexpected", str(fig["files_torn_or_unexpected"]), "0"),
        ("processes left after the sessions", str(fig["processes_left"]), "0"),
        ("key echo over ssh (%d keys)" % fig["keys_measured"], spread(fig["key_echo_ms"], "ms", 2),
         "p99 <= 10 ms"),
        ("key echo on a pty of its own, same keys, same count at once", spread(fig["direct_key_echo_ms"], "ms", 2), ""),
        ("program CPU per session (on a CPU, schedstat)", spread(fig["program_cpu_ms_per_session"], "ms"), ""),
        ("program peak memory per session (VmHWM)", spread(fig["program_peak_rss_kb"], "kB", 0), ""),
        ("sshd CPU per session (its two processes)", "%.1f ms" % fig["sshd_cpu_ms_per_session"]["mean"], ""),
        ("locale variables the program was given", ", ".join(fig["program_locale_variables"]) or "none", "none"),
        ("the sessions' wall time / the whole run", "%.1f s / %.1f s" % (fig["sessions_wall_s"], fig["total_s"]), ""),
        ("load average before / after", "%.1f / %.1f" % tuple(load), ""),
    ]
    holder = fig.get("holder_beside_the_applicants")
    if holder:
        rows.insert(5, ("one address holding sessions beside them: tried / let in / refused",
                        "%d / %d / %d" % (holder["tried"], holder["let_in"], holder["refused"]),
                        "refused past maxlogins"))
        rows.insert(6, ("the operator's own login while they are held",
                        "works" if holder.get("operator_login_while_held") else "FAILED", "works"))
    held = fig.get("one_address_holding")
    if held:
        rows.append(("then one address alone: tried / let in / refused (maxlogins %d)" % held["maxlogins"],
                     "%d / %d / %d" % (held["tried"], held["let_in"], held["refused"]), "%d let in" % held["maxlogins"]))
    if "idle_sessions_closed_by_the_timeout" in fig:
        rows.append(("idle sessions closed by --idle-timeout %d" % fig["idle_timeout_min"],
                     "%d of 2" % fig["idle_sessions_closed_by_the_timeout"], "2 of 2"))
    for name, flood in sorted(fig.get("flood", {}).items()):
        rows.append(("flood of %d on a tmpfs inbox (%s): saved / error 101 after the form / files whole"
                     % (flood["flooders"], flood["file_system"]),
                     "%d / %d / %d of %d" % (flood["saved"], flood["disk_full_after_the_form"], flood["files_whole"],
                                             flood["files"]), "all whole"))
        rows.append(("the applicant after that flood", flood["next_applicant"] + " at start", "refused at start"))
    print("| figure | measured | goal |")
    print("|---|---|---|")
    for row in rows:
        print("| %s | %s | %s |" % row)
    for failure in report["failures"]:
        print()
        print("FAILED: " + failure)


if __name__ == "__main__":
    main()
