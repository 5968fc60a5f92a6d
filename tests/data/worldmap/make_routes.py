#!/usr/bin/env python3
"""Writes routes.txt: random travel graphs with the cost of the cheapest route between pairs of
locations, worked out here with a plain Dijkstra search so that the engine's route search has an
independent answer to agree with.

Format, one item a line:
  graph <locations>
  trail <first> <second> <points>      (in trail order; first == second is allowed)
  route <start> <destination> <cost>   (cost -1: no route; start == destination: 0)
"""
import heapq
import random


def cheapest(count, trails, start, destination):
    edges = [[] for _ in range(count)]
    for a, b, cost in trails:
        edges[a].append((b, cost))
        edges[b].append((a, cost))
    best = [None] * count
    best[start] = 0
    queue = [(0, start)]
    while queue:
        distance, at = heapq.heappop(queue)
        if distance > best[at]:
            continue
        if at == destination:
            return distance
        for to, cost in edges[at]:
            if best[to] is None or distance + cost < best[to]:
                best[to] = distance + cost
                heapq.heappush(queue, (distance + cost, to))
    return -1


def main():
    rng = random.Random(20261217)
    lines = []
    for _ in range(60):
        count = rng.randint(1, 12)
        trails = []
        for _ in range(rng.randint(0, count * 2)):
            trails.append((rng.randrange(count), rng.randrange(count), rng.randint(0, 9)))
        lines.append(f"graph {count}")
        lines.extend(f"trail {a} {b} {c}" for a, b, c in trails)
        for _ in range(6):
            start, destination = rng.randrange(count), rng.randrange(count)
            lines.append(f"route {start} {destination} {cheapest(count, trails, start, destination)}")
    with open(__file__.replace("make_routes.py", "routes.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
