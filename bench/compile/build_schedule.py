#!/usr/bin/env python3
"""The wall time a build from scratch would take on N cores, from the build graph of GRAPH_DIR
and the CPU seconds its steps took in TIMES_DIRS (folders built by compile_cpu.sh, joined by
commas: compiles and links from their compile_cpu.log, other steps from their .ninja_log; a step
takes its time from the first folder that built it). Each ready step starts on a
free core as Ninja starts it; phony steps take no time. Prints the simulated wall time, the
critical path (the longest chain of steps, the floor for any number of cores) and the steps on
that path. A figure that does not swing with the machine's load, unlike a timed build.

Usage: bench/compile/build_schedule.py GRAPH_DIR TIMES_DIRS [CORES=8] [TARGET ...]
"""
import heapq
import os
import re
import subprocess
import sys


def read_graph(build_dir, targets):
    """Steps as (rule, inputs, outputs) from `ninja -t graph`; inputs include order-only ones."""
    dot = subprocess.run(["ninja", "-C", build_dir, "-t", "graph"] + targets,
                         capture_output=True, text=True, check=True).stdout
    labels, steps = {}, {}
    arrows = []
    for line in dot.splitlines():
        node = re.match(r'"(0x[0-9a-f]+)" \[label="([^"]*)"(, shape=ellipse)?\]', line)
        if node:
            labels[node.group(1)] = node.group(2)
            if node.group(3):
                steps[node.group(1)] = ([], [])
            continue
        arrow = re.match(r'"(0x[0-9a-f]+)" -> "(0x[0-9a-f]+)"( \[label="([^"]*)"\])?', line)
        if arrow:
            arrows.append((arrow.group(1), arrow.group(2), arrow.group(4)))
    result = []
    for source, target, rule in arrows:
        if target in steps:
            steps[target][0].append(source)
        elif source in steps:
            steps[source][1].append(target)
        else:  # one input, one output: the step is the arrow itself
            result.append((rule.strip(), [labels[source]], [labels[target]]))
    for step, (inputs, outputs) in steps.items():
        # An output that the asked targets do not need has no label of its own.
        result.append((labels[step], [labels[i] for i in inputs],
                       [labels.get(o, o) for o in outputs]))
    return result


def read_times(build_dirs):
    """Seconds per output: CPU of compiles and links, else the wall time Ninja logged; the first
    folder that has an output gives its time, the last run in that folder."""
    times = {}
    for build_dir in build_dirs:
        for output, seconds in read_folder_times(build_dir).items():
            times.setdefault(output, seconds)
    return times


def read_folder_times(build_dir):
    times = {}
    with open(os.path.join(build_dir, ".ninja_log")) as log:
        for line in log:
            if line.startswith("#"):
                continue
            start, end, _, output, _ = line.split("\t")
            times[os.path.relpath(output, build_dir) if output.startswith("/") else output] = \
                (int(end) - int(start)) / 1000
    with open(os.path.join(build_dir, "compile_cpu.log")) as log:
        for line in log:
            fields = line.split()
            if len(fields) == 4:
                times[fields[3]] = float(fields[0]) + float(fields[1])
    return times


def simulate(steps, times, cores):
    producer = {}
    for index, (_, _, outputs) in enumerate(steps):
        for output in outputs:
            producer[output] = index
    duration = [0.0 if rule == "phony" else max(times.get(o, 0.0) for o in outputs)
                for rule, _, outputs in steps]
    waits_on = [{producer[i] for i in inputs if i in producer} for _, inputs, _ in steps]
    wanted_by = [[] for _ in steps]
    for index, waits in enumerate(waits_on):
        for other in waits:
            wanted_by[other].append(index)

    # The longest chain of steps.
    order, pending = [], [len(w) for w in waits_on]
    ready = [i for i, n in enumerate(pending) if n == 0]
    while ready:
        index = ready.pop()
        order.append(index)
        for later in wanted_by[index]:
            pending[later] -= 1
            if pending[later] == 0:
                ready.append(later)
    finish, before = [0.0] * len(steps), [None] * len(steps)
    for index in order:
        start = max((finish[w] for w in waits_on[index]), default=0.0)
        before[index] = max(waits_on[index], key=lambda w: finish[w], default=None)
        finish[index] = start + duration[index]
    last = max(range(len(steps)), key=lambda i: finish[i])
    path = []
    while last is not None:
        if duration[last] > 0:
            path.append((duration[last], steps[last][2][0]))
        last = before[last]

    # Ninja's schedule on the given cores: a ready step starts when a core is free.
    pending = [len(w) for w in waits_on]
    ready = [i for i, n in enumerate(pending) if n == 0]
    running, now, free = [], 0.0, cores
    while ready or running:
        while ready:
            index = ready.pop(0)
            if duration[index] == 0:
                heapq.heappush(running, (now, index))
            elif free > 0:
                free -= 1
                heapq.heappush(running, (now + duration[index], index))
            else:
                ready.insert(0, index)
                break
        now, index = heapq.heappop(running)
        if duration[index] > 0:
            free += 1
        for later in wanted_by[index]:
            pending[later] -= 1
            if pending[later] == 0:
                ready.append(later)
    return now, sum(duration), list(reversed(path))


def main():
    graph_dir, times_dirs = sys.argv[1], sys.argv[2]
    cores = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    targets = sys.argv[4:] or ["all"]
    wall, cpu, path = simulate(read_graph(graph_dir, targets), read_times(times_dirs.split(",")), cores)
    print(f"{cores} cores: wall {wall:.1f} s for {cpu:.1f} s of steps; "
          f"critical path {sum(d for d, _ in path):.1f} s:")
    for seconds, output in path:
        print(f"  {seconds:7.1f} s  {output}")


if __name__ == "__main__":
    main()
