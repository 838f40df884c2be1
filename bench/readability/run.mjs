// Times Readability's parse over the files listed (one path a line) in argv[2], the same pages
// bench_html uses, for argv[3] rounds in this one process, and prints one line per round:
// "round R pages N seconds S cpu C parsed P" (wall and processor seconds). The first round
// includes warming up the JIT; the benchmark drops it.
import { readFileSync } from "node:fs";
import { parseHTML } from "linkedom";
import { Readability } from "@mozilla/readability";

const files = readFileSync(process.argv[2], "utf8").split("\n").filter(Boolean);
const pages = files.map((f) => readFileSync(f, "utf8"));
const rounds = Number(process.argv[3] || 5);
for (let r = 1; r <= rounds; r++) {
  let parsed = 0;
  const cpuStart = process.cpuUsage();
  const start = process.hrtime.bigint();
  for (const html of pages) {
    const { document } = parseHTML(html);
    const article = new Readability(document).parse();
    if (article && article.textContent) parsed++;
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const used = process.cpuUsage(cpuStart);
  const cpu = (used.user + used.system) / 1e6;
  console.log(`round ${r} pages ${pages.length} seconds ${seconds} cpu ${cpu} parsed ${parsed}`);
}
