// Times Readability's parse over the files listed (one path a line) in argv[2], the same pages
// bench_html uses, and prints "pages N seconds S".
import { readFileSync } from "node:fs";
import { parseHTML } from "linkedom";
import { Readability } from "@mozilla/readability";

const files = readFileSync(process.argv[2], "utf8").split("\n").filter(Boolean);
const pages = files.map((f) => readFileSync(f, "utf8"));
const rounds = Number(process.argv[3] || 3);
let parsed = 0;
const start = process.hrtime.bigint();
for (let r = 0; r < rounds; r++) {
  for (const html of pages) {
    const { document } = parseHTML(html);
    const article = new Readability(document).parse();
    if (article && article.textContent) parsed++;
  }
}
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`pages ${pages.length * rounds} seconds ${seconds} parsed ${parsed}`);
